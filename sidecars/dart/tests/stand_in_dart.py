#!/usr/bin/python3
"""A stand-in for the `dart` command, for machines without the Dart SDK.

It checks the program file it is given (a private .dart file in a private
folder), then does what the embedded Dart program does, with Python's re
standing in for Dart's RegExp: offsets in UTF-16 code units, fields
escaped, one-pass templates, the result caps. The pattern
"__sleep__" waits for a minute before answering. The pattern "__echo_request__" prints
the request line it received, so tests can see what the runner sent.
"""
import json
import os
import re
import stat
import sys
import time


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


class Refused(Exception):
    pass


def main():
    program = sys.argv[1]
    mode = stat.S_IMODE(os.stat(program).st_mode)
    folder = stat.S_IMODE(os.stat(os.path.dirname(program)).st_mode)
    if not program.endswith(".dart") or mode != 0o600 or folder != 0o700 or "RegExp(" not in open(program).read():
        sys.stderr.write("stand-in dart: bad program file %s (mode %o)\n" % (program, mode))
        return 4
    line = sys.stdin.buffer.readline().decode("utf-8")
    request = json.loads(line)
    op = request.get("op") if isinstance(request.get("op"), str) else "test"
    pattern = request["pattern"]
    text = request.get("text") or ""
    flags = request.get("flags") or ""
    if pattern == "__echo_request__":
        sys.stdout.write(line + "\n")
        return 0
    if pattern == "__sleep__":
        time.sleep(60)
    bits = (re.I if "i" in flags else 0) | (re.M if "m" in flags else 0) | (re.S if "s" in flags else 0)
    try:
        regex = re.compile(pattern, bits)
    except re.error as err:
        sys.stderr.write("Unhandled exception:\nFormatException: %s\n%s\n" % (err, pattern))
        return 255
    def capped(what):
        for n, m in enumerate(regex.finditer(text), 1):
            if n == 10000 and not (m.start() == m.end() == len(text)):
                raise Refused(what)
            yield m

    try:
        if op == "replace":
            template = request.get("replacement") or ""
            out, last = [], 0
            for m in capped("SafetyLimitExceeded: Replacement 10000"):
                out += [text[last:m.start()], expand(template, m)]
                last = m.end()
            result = "".join(out) + text[last:]
            if len(result.encode("utf-8")) > 10000000:
                raise Refused("OutputTooLarge: 10000000")
            sys.stdout.write(result + "\n")
            return 0
        found = list(capped("SafetyLimitExceeded: Match 10000"))
    except Refused as refused:
        sys.stderr.write(str(refused))
        return 3
    for m in found:
        fields = [str(u16(text, m.start())), str(u16(text, m.end()) - u16(text, m.start())), esc(m.group(0))]
        fields += ["\\N" if g is None else esc(g) for g in m.groups()]
        sys.stdout.write("\t".join(fields) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
