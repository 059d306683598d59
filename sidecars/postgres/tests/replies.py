"""Drives tavelbrook-postgres-engine with a table of request lines and checks
each exact reply line (compact JSON, keys in byte order). A row whose "reply"
is null must draw no reply at all. All rows go through one process.

Usage: replies.py PROGRAM TABLE.jsonl
"""
import json
import subprocess
import sys


def main():
    program, table = sys.argv[1], sys.argv[2]
    rows = []
    with open(table, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.strip() and not line.lstrip().startswith("//"):
                row = json.loads(line)
                row["line"] = number
                rows.append(row)
    data = b""
    for row in rows:
        req = row["request"]
        if not isinstance(req, str):
            req = json.dumps(req, ensure_ascii=False, separators=(",", ":"))
        data += req.encode("utf-8") + b"\n"
    done = subprocess.run([program], input=data, capture_output=True, timeout=120)
    got = done.stdout.decode("utf-8").split("\n")
    if got and got[-1] == "":
        got.pop()
    want = [json.dumps(r["reply"], ensure_ascii=False, separators=(",", ":"), sort_keys=True)
            for r in rows if r["reply"] is not None]
    names = [r["name"] for r in rows if r["reply"] is not None]
    failures = 0
    for i, w in enumerate(want):
        g = got[i] if i < len(got) else None
        if g != w:
            failures += 1
            print("FAIL %s\n  want %s\n  got  %s" % (names[i], w[:400], (g or "")[:400]))
    if len(got) != len(want):
        failures += 1
        print("FAIL: %d replies for %d expected" % (len(got), len(want)))
    if done.returncode != 0:
        failures += 1
        print("FAIL: exit status %d" % done.returncode)
    print("%d rows, %d failed" % (len(rows), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
