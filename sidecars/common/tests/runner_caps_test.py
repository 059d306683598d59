"""The result caps of a script runner: the same limits and error texts as
the host's own find-all and replace loops, reached by the interpreter
before it prints a match or hands back a text.

Usage: runner_caps_test.py ENGINE [FLAGS]
"""
import json
import subprocess
import sys

engine = sys.argv[1]
flags = sys.argv[2] if len(sys.argv) > 2 else ""

MATCH = {"message": "SafetyLimitExceeded: Match 10000", "status": "error"}
REPLACEMENT = {"message": "SafetyLimitExceeded: Replacement 10000", "status": "error"}
OUTPUT = {"message": "OutputTooLarge: 10000000", "status": "error"}
WIDE = "x" * 2000

# name, request, the expected reply, or a function that checks it
CASES = [
    ("9,999 matches are answered", {"op": "test", "pattern": "a", "text": "a" * 9999},
     lambda r: r.get("status") == "ok" and len(r["matches"]) == 9999 and r["matches"][-1]["match"] == "a"),
    ("the 10,000th match ends the search", {"op": "test", "pattern": "a", "text": "a" * 10000}, MATCH),
    ("a million matches end the same way", {"op": "test", "pattern": "", "text": "a" * 1000000}, MATCH),
    ("9,999 replacements are made", {"op": "replace", "pattern": "a", "text": "a" * 9999, "replacement": "b"},
     lambda r: r == {"replacements": [], "result": "b" * 9999, "status": "ok_replace"}),
    ("the 10,000th replacement ends the replace", {"op": "replace", "pattern": "a", "text": "a" * 10000,
                                                    "replacement": "b"}, REPLACEMENT),
    ("exactly 10,000,000 bytes of output are accepted",
     {"op": "replace", "pattern": "a", "text": "a" * 5000, "replacement": WIDE},
     lambda r: r.get("status") == "ok_replace" and len(r["result"]) == 10000000),
    ("one byte more is too large", {"op": "replace", "pattern": "a", "text": "a" * 5000 + "!", "replacement": WIDE},
     OUTPUT),
    ("still answering", {"op": "test", "pattern": "b", "text": "abc"},
     lambda r: r.get("status") == "ok" and [m["index"] for m in r["matches"]] == [1]),
]

requests = "".join(json.dumps(dict(c[1], flags=flags)) + "\n" for c in CASES)
done = subprocess.run([engine], input=requests.encode(), capture_output=True, timeout=600)
replies = [json.loads(line) for line in done.stdout.decode().splitlines()]
failures = 0
for (name, _, want), got in zip(CASES, replies + [None] * len(CASES)):
    ok = got is not None and (want(got) if callable(want) else got == want)
    if not ok:
        failures += 1
        print("FAIL", name, json.dumps(got)[:300] if got else got)
print("%d passed, %d failed" % (len(CASES) - failures, failures))
sys.exit(1 if failures else 0)
