#!/usr/bin/env python3
"""Drives an engine program through its standard input with a table of cases.

Table format, one case after another:

    ## name of the case (what could break)
    > request line, sent as UTF-8 followed by a line feed
    >b request bytes written with Python escapes (\\r, \\xff, \\n), sent as they are
    >* request line in which each <<N*TEXT>> stands for TEXT repeated N times
    < the exact reply line expected, in order
    !exit N                 the exit status expected (default 0)
    !stderr TEXT            standard error must begin with TEXT
    !closed-stdout          standard output is a pipe already closed for reading
    !no-stdout              the engine starts with descriptor 1 not open at all

Each case runs in a fresh engine process; its input ends after its request
lines. A case with no "<" line expects no output at all. Lines starting with
"#" alone are comments.
"""
import codecs
import re
import subprocess
import sys


def parse(path):
    cases, case = [], None
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("## "):
                case = {"name": line[3:], "input": b"", "replies": [], "exit": 0,
                        "stderr": None, "closed": False, "no_stdout": False}
                cases.append(case)
            elif not line.strip() or line.startswith("#"):
                continue
            elif case is None:
                raise SystemExit(f"{path}: line outside a case: {line!r}")
            elif line.startswith(">b "):
                case["input"] += codecs.escape_decode(line[3:].encode("utf-8"))[0]
            elif line.startswith(">* "):
                expanded = re.sub(r"<<(\d+)\*(.*?)>>", lambda m: m.group(2) * int(m.group(1)), line[3:])
                case["input"] += expanded.encode("utf-8") + b"\n"
            elif line.startswith("> "):
                case["input"] += line[2:].encode("utf-8") + b"\n"
            elif line.startswith("< "):
                case["replies"].append(line[2:])
            elif line.startswith("!exit "):
                case["exit"] = int(line[6:])
            elif line.startswith("!stderr "):
                case["stderr"] = line[8:]
            elif line == "!closed-stdout":
                case["closed"] = True
            elif line == "!no-stdout":
                case["no_stdout"] = True
            else:
                raise SystemExit(f"{path}: unknown line: {line!r}")
    return cases


def run(engine, case):
    if case["closed"]:
        import os
        r, w = os.pipe()
        os.close(r)
        p = subprocess.run([engine], input=case["input"], stdout=w, stderr=subprocess.PIPE,
                           timeout=60)
        os.close(w)
        return p.returncode, b"", p.stderr
    if case["no_stdout"]:
        import os
        p = subprocess.run([engine], input=case["input"], stderr=subprocess.PIPE, timeout=60,
                           preexec_fn=lambda: os.close(1))
        return p.returncode, b"", p.stderr
    p = subprocess.run([engine], input=case["input"], capture_output=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


def main():
    engine, table = sys.argv[1], sys.argv[2]
    cases = parse(table)
    failed = 0
    for case in cases:
        status, out, err = run(engine, case)
        problems = []
        expected = "".join(r + "\n" for r in case["replies"]).encode("utf-8")
        if out != expected:
            problems.append(f"stdout\n   want: {expected!r}\n   got:  {out!r}")
        if status != case["exit"]:
            problems.append(f"exit status {status}, want {case['exit']}")
        if case["stderr"] is not None and not err.decode("utf-8", "replace").startswith(case["stderr"]):
            problems.append(f"stderr {err!r} does not begin with {case['stderr']!r}")
        if problems:
            failed += 1
            print(f"FAIL {case['name']}")
            for p in problems:
                print("  " + p)
    print(f"{len(cases) - failed} passed, {failed} failed")
    sys.exit(1 if failed or not cases else 0)


if __name__ == "__main__":
    main()
