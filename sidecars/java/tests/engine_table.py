#!/usr/bin/env python3
"""Drives one engine program through a table of request lines and compares
every reply line.

    engine_table.py CASES.py -- PROGRAM [ARG...]

CASES.py defines CASES, a list of (name, request, expected):
- request: a str is sent as one line (a line feed is added); bytes are sent
  exactly as given, terminators included, for framing and encoding cases;
- expected: the exact reply line (str), a list of reply lines (when the raw
  bytes hold several lines), or a function that takes the reply line and
  returns None when it is right, else a text saying what is wrong.

The whole table goes through one process, as the host would send it, so a
reply that leaks into the next line or a request that kills the engine shows
as a shifted or missing reply below it.
"""
import importlib.util
import subprocess
import sys


def load_cases(path):
    spec = importlib.util.spec_from_file_location("cases", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.CASES


def main(argv):
    if len(argv) < 4 or argv[2] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    cases = load_cases(argv[1])
    program = argv[3:]

    payload = b""
    expected_lines = []  # (case name, expected) per reply line
    for name, request, expected in cases:
        payload += request if isinstance(request, bytes) else request.encode("utf-8") + b"\n"
        for one in expected if isinstance(expected, list) else [expected]:
            expected_lines.append((name, one))

    proc = subprocess.run(program, input=payload, capture_output=True, timeout=100)
    replies = proc.stdout.decode("utf-8", errors="replace").split("\n")
    if replies and replies[-1] == "":
        replies.pop()
    else:
        print("last reply has no line feed", file=sys.stderr)

    failed = 0
    for i, (name, expected) in enumerate(expected_lines):
        got = replies[i] if i < len(replies) else None
        if got is None:
            problem = "no reply"
        elif callable(expected):
            problem = expected(got)
        else:
            problem = None if got == expected else "expected " + expected
        if problem:
            failed += 1
            print(f"FAIL {name}\n  {problem}\n  got      {got}")
    if len(replies) > len(expected_lines):
        failed += 1
        print(f"FAIL {len(replies) - len(expected_lines)} reply lines more than requests: {replies[len(expected_lines):][:3]}")
    if proc.returncode != 0:
        failed += 1
        print(f"FAIL exit status {proc.returncode}")
    if failed:
        print("standard error:\n" + proc.stderr.decode("utf-8", errors="replace")[-3000:])
    print(f"{len(expected_lines) - min(failed, len(expected_lines))} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
