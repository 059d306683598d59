"""Every engine program keeps the desktop program's own limits and takes the
largest request the desktop program can send, through the command
dispatcher (the command-line harness beside the engine programs).

Usage: engine_limits_test.py TAVELBROOK_INVOKE [FLAVOUR...]
"""
import json
import subprocess
import sys

invoke = sys.argv[1]
FLAVOURS = sys.argv[2:] or ["java", "csharp", "go", "ruby", "python", "perl", "php", "mysql", "swift", "postgresql"]
failures = []

MATCH = {"kind": "SafetyLimitExceeded", "what": "Match", "limit": 10000}
REPLACEMENT = {"kind": "SafetyLimitExceeded", "what": "Replacement", "limit": 10000}
OUTPUT = {"kind": "OutputTooLarge", "limit_bytes": 10000000}

# name, command, pattern, text, replacement, what must come back: an error,
# a number of matches, or the replaced text.
CASES = [
    ("one million matches", "test_regex", "a", "a" * 1000000, None, MATCH),
    ("10,000 matches with text left to search", "test_regex", "a", "a" * 10000, None, MATCH),
    ("10,001 empty matches", "test_regex", "(?:)", "a" * 10000, None, MATCH),
    ("10,000 matches, the last an empty one at the end", "test_regex", "(?:)", "a" * 9999, None, 10000),
    ("9,999 matches", "test_regex", "a", "a" * 9999 + "b", None, 9999),
    ("one million replacements", "replace_regex", "a", "a" * 1000000, "b", REPLACEMENT),
    ("10,000 replacements with text left", "replace_regex", "a", "a" * 10000, "b", REPLACEMENT),
    ("10,000 replacements, the last an empty match at the end", "replace_regex", "(?:)", "a" * 9999, "-",
     "-" + "a-" * 9999),
    ("an output of exactly 10,000,000 bytes", "replace_regex", "a", "a" * 5000, "x" * 2000, "x" * 10000000),
    ("an output over 10,000,000 bytes", "replace_regex", "a", "a" * 5001, "x" * 2000, OUTPUT),
    ("a tail that takes the output over the limit", "replace_regex", "^", "a" * 10000000, "b", OUTPUT),
    # Every byte of this text is escaped as six in the request line: the
    # longest line the desktop program writes.
    ("the largest request", "test_regex", "x", "\x01" * 10000000, None, 0),
]


def call(name, args):
    done = subprocess.run([invoke, name, "-"], input=json.dumps(args).encode("utf-8"), capture_output=True,
                          timeout=300)
    return done.returncode, json.loads(done.stdout.decode("utf-8"))


for flavor in FLAVOURS:
    for name, command, pattern, text, replacement, want in CASES:
        args = {"pattern": pattern, "text": text, "flags": "", "flavor": flavor}
        if replacement is not None:
            args["replacement"] = replacement
        status, got = call(command, args)
        if isinstance(want, dict):
            ok = status == 1 and got == want
        elif isinstance(want, int):
            ok = status == 0 and len(got) == want and all(m["engine_note"].startswith("authentic-") for m in got)
        else:
            ok = status == 0 and got.get("result") == want
        if not ok:
            failures.append(flavor + ": " + name)
            print("FAIL", flavor + ":", name, str(got)[:300])

print("%d failed" % len(failures) if failures else "engine limits: every engine program keeps them")
sys.exit(1 if failures else 0)
