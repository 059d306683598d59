"""The Python engine against Python's own re.finditer and re.sub, over the
shared case table. Usage: differential.py PROGRAM CASES.json"""
import json
import re
import subprocess
import sys

BITS = {"i": re.I, "m": re.M, "s": re.S, "x": re.X}


def expected(kind, pattern, flags, text, template):
    bits = 0
    for letter in flags:
        bits |= BITS.get(letter, 0)
    try:
        regex = re.compile(pattern, bits)
    except re.error:
        return "error"
    if kind == "replace":
        try:
            return regex.sub(template, text)
        except (re.error, IndexError):
            return "error"
    out = []
    for m in regex.finditer(text):
        out.append([m.group(0), len(text[: m.start()].encode("utf-8")), list(m.groups()),
                    {k: v for k, v in m.groupdict().items() if v is not None}])
    return out


def main():
    program, cases_path = sys.argv[1], sys.argv[2]
    with open(cases_path, encoding="utf-8") as f:
        table = json.load(f)
    cases = []
    for pattern in table["patterns"]:
        for text in table["texts"]:
            for flags in table["flags"]:
                cases.append(("test", pattern, flags, text, None))
            for template in table["replacements"]["python"]:
                cases.append(("replace", pattern, "", text, template))
    lines = []
    for kind, pattern, flags, text, template in cases:
        request = {"op": kind, "pattern": pattern, "flags": flags, "text": text}
        if template is not None:
            request["replacement"] = template
        lines.append(json.dumps(request, ensure_ascii=False) + "\n")
    done = subprocess.run([program], input="".join(lines).encode("utf-8"), capture_output=True, timeout=300)
    replies = [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]
    failures = 0
    for case, reply in zip(cases, replies):
        want = expected(*case)
        if reply["status"] == "error":
            got = "error"
        elif case[0] == "replace":
            got = reply["result"]
        else:
            got = [[m["match"], m["index"], m["captures"], m["groups"]] for m in reply["matches"]]
        if got != want:
            failures += 1
            print("FAIL", json.dumps(case, ensure_ascii=False), "\n  want", want, "\n  got ", got)
    if len(replies) != len(cases):
        failures += 1
        print("FAIL: %d replies for %d cases" % (len(replies), len(cases)))
    print("%d passed, %d failed" % (len(cases) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
