"""Drives an engine program through its standard input with a table of
request lines and compares each reply with the expected one.

Usage: replies.py PROGRAM TABLE.jsonl

Each table line is a JSON object: "name", "request" (the request line as a
string, sent as it is, or a JSON object, sent compactly) and "reply" (the
expected reply as a JSON value; key order does not matter). All requests go
through one process, so the table also shows the program keeps answering
after bad lines.
"""
import json
import subprocess
import sys


def main():
    program, table_path = sys.argv[1], sys.argv[2]
    cases = []
    with open(table_path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            if line.strip() and not line.lstrip().startswith("//"):
                case = json.loads(line)
                case["line"] = number
                cases.append(case)
    requests = []
    for case in cases:
        request = case["request"]
        if not isinstance(request, str):
            request = json.dumps(request, ensure_ascii=False, separators=(",", ":"))
        requests.append(request.encode("utf-8") + b"\n")
    done = subprocess.run([program], input=b"".join(requests), capture_output=True, timeout=600)
    replies = done.stdout.split(b"\n")
    if replies and replies[-1] == b"":
        replies.pop()
    failures = 0
    for i, case in enumerate(cases):
        got_line = replies[i] if i < len(replies) else None
        try:
            got = json.loads(got_line) if got_line is not None else None
        except ValueError:
            got = ("unreadable", got_line)
        if got != case["reply"]:
            failures += 1
            print("FAIL %s (line %d)\n  want %s\n  got  %s" % (
                case["name"], case["line"], json.dumps(case["reply"], ensure_ascii=False), got_line))
    if len(replies) != len(cases):
        failures += 1
        print("FAIL: %d replies for %d requests" % (len(replies), len(cases)))
    if failures:
        print("stderr:", done.stderr.decode("utf-8", "replace")[-2000:])
    print("%d passed, %d failed" % (len(cases) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
