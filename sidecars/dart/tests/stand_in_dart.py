#!/usr/bin/env python3
"""A stand-in for the `dart` command, for machines without the Dart SDK.

It checks the program file it is given (a private .dart file in the
temporary folder), then does what the embedded Dart program does, with
Python's re standing in for Dart's RegExp: offsets in UTF-16 code units,
fields escaped, one-pass templates. The pattern "__echo_request__" prints
the request line it received, so tests can see what the runner sent.
"""
import json
import os
import re
import stat
import sys


def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def u16(text, index):
    return len(text[:index].encode("utf-16-le")) // 2


def expand(template, m):
    out, i = [], 0
    while i < len(template):
        c = template[i]
        if c == "$" and i + 1 < len(template):
            n = template[i + 1]
            if "1" <= n <= "9" and int(n) <= (m.re.groups):
                out.append(m.group(int(n)) or "")
                i += 2
                continue
            if n == "&":
                out.append(m.group(0))
                i += 2
                continue
        out.append(c)
        i += 1
    return "".join(out)


def main():
    program = sys.argv[1]
    mode = stat.S_IMODE(os.stat(program).st_mode)
    if not program.endswith(".dart") or mode != 0o600:
        sys.stderr.write("stand-in dart: bad program file %s (mode %o)\n" % (program, mode))
        return 3
    line = sys.stdin.buffer.readline().decode("utf-8")
    request = json.loads(line)
    op = request.get("op") if isinstance(request.get("op"), str) else "test"
    pattern = request["pattern"]
    text = request.get("text") or ""
    flags = request.get("flags") or ""
    if pattern == "__echo_request__":
        sys.stdout.write(line + "\n")
        return 0
    bits = (re.I if "i" in flags else 0) | (re.M if "m" in flags else 0) | (re.S if "s" in flags else 0)
    try:
        regex = re.compile(pattern, bits)
    except re.error as err:
        sys.stderr.write("Unhandled exception:\nFormatException: %s\n%s\n" % (err, pattern))
        return 255
    if op == "replace":
        template = request.get("replacement") or ""
        sys.stdout.write(regex.sub(lambda m: expand(template, m), text) + "\n")
        return 0
    for m in regex.finditer(text):
        fields = [str(u16(text, m.start())), str(u16(text, m.end()) - u16(text, m.start())), esc(m.group(0))]
        fields += ["\\N" if g is None else esc(g) for g in m.groups()]
        sys.stdout.write("\t".join(fields) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
