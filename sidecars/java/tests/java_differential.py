#!/usr/bin/env python3
"""Differential test: the engine program and java.util.regex run directly
(RegexOracle) answer the same table of test and replace requests; every
reply must agree in matches, indexes, captures, named groups (in order),
replace results and triples, and compile-error texts.

    java_differential.py --engine PROGRAM --oracle JAVA [ARG...]
"""
import base64
import json
import subprocess
import sys

# (pattern, number of groups, group names). Texts below are tried on each.
PATTERNS = [
    ("a", 0, []), ("a+", 0, []), ("a*", 0, []), ("a*?", 0, []), ("a++b", 0, []), ("(?>a+)b", 0, []),
    ("[a-c]{2,3}", 0, []), ("[^a-c\\s]+", 0, []), (".", 0, []), ("..?", 0, []), ("^", 0, []), ("$", 0, []),
    ("^\\w+$", 0, []), ("\\b\\w", 0, []), ("\\B.", 0, []), ("\\d+(?:\\.\\d+)?", 0, []),
    ("(a)(b)?", 2, []), ("(a|b)+", 1, []), ("(a|ab)(c|bcd)(d*)", 3, []), ("((a)|b)+", 2, []),
    ("(?<word>\\w+)", 1, ["word"]), ("(?<y>\\d{4})-(?<m>\\d\\d)?", 2, ["y", "m"]),
    ("(?<first>a)|(?<second>b)", 2, ["first", "second"]), ("(?<x>.)\\k<x>", 1, ["x"]),
    ("(\\w)\\1", 1, []), ("(?i)straße", 0, []), ("(?u)é+", 0, []), ("\\p{L}+", 0, []),
    ("\\p{IsGreek}+", 0, []), ("\\p{Lu}\\p{Ll}*", 0, []), ("[\\p{So}]", 0, []), ("\\X", 0, []),
    ("(?=(\\w\\w))", 1, []), ("(?<=a)b", 0, []), ("(?<!a)b", 0, []), ("\\w+(?=,)", 0, []), ("\\w+(?!\\w|,)", 0, []),
    ("(?m)^\\w", 0, []), ("(?s).+", 0, []), ("a.c", 0, []), ("\\R", 0, []), ("\\s+", 0, []), ("\\h+", 0, []),
    ("[😀-😂]", 0, []), ("😀|a", 0, []), ("\\Q.*\\E", 0, []), ("\\G\\w", 0, []), ("(?:ab)*+c?", 0, []),
    ("x*", 0, []), ("(?<n1>a)(?<n2>b)?(c)", 3, ["n1", "n2"]), ("[(?<fake>)](?<real>a)", 1, ["real"]),
    ("\\(?<w>(?<v>\\w)", 1, ["v"]), ("(?<a>x)|(?<b>y)|(?<c>z)", 3, ["a", "b", "c"]),
    ("\\d{2,}?", 0, []), ("(a?)+?b", 1, []), ("(?x) a \\  b # c", 0, []), ("(?i)[a-z]+", 0, []),
]
TEXTS = [
    "", "a", "abc", "aab aaab b", "banana", "abcd abbcd", "2024-05 1999- 12345", "Hello, wide World!",
    "Straße STRASSE strasse", "ÉCOLE école ÉéÈ", "αβγ Ωmega", "😀a😁b😂", "line1\nline2\r\nline3",
    "a\tb  c\u2003d", ".*x.*", "aa bb cc dd", "xyz", "1.5 22 3.14159",
]
FLAG_SETS = ["", "i", "m", "s", "x", "ims", "imsx"]
BAD_PATTERNS = ["(", "a)", "[a", "a{2,1}", "*a", "a\t**", "\\p{Nope}", "(?<1a>x)", "\\k<nope>", "(?<=a+)b",
                "x{99999999999}", "\\", "[z-a]", "(?<n>a)(?<n>b)"]


def cases():
    out = []
    for p_index, (pattern, groups, names) in enumerate(PATTERNS):
        # Each pattern meets several texts and flag sets, chosen in turn so the
        # table stays a few hundred lines while every pairing kind appears.
        for k in range(6):
            text = TEXTS[(p_index * 5 + k * 7) % len(TEXTS)]
            flags = FLAG_SETS[(p_index + k) % len(FLAG_SETS)]
            out.append(("test", pattern, flags, text, ""))
        templates = ["<$0>", "", "\\$\\\\-"]
        if groups:
            templates += ["[$1]", "[$10|$01|$05]"]
        templates += ["{${%s}}" % name for name in names]
        for k, template in enumerate(templates):
            text = TEXTS[(p_index * 3 + k * 5) % len(TEXTS)]
            out.append(("replace", pattern, FLAG_SETS[(p_index + k) % 2], text, template))
    for pattern in BAD_PATTERNS:
        out.append(("test", pattern, "", "a", ""))
        out.append(("replace", pattern, "x", "a", "b"))
    return out


def run(command, payload):
    proc = subprocess.run(command, input=payload.encode("utf-8"), capture_output=True, timeout=100)
    if proc.returncode != 0:
        sys.stderr.write(proc.stderr.decode("utf-8", "replace"))
    return proc.stdout.decode("utf-8").split("\n")


def main(argv):
    engine = argv[argv.index("--engine") + 1]
    oracle = argv[argv.index("--oracle") + 1:]
    table = cases()

    def b64(s):
        return base64.b64encode(s.encode("utf-8")).decode("ascii")

    engine_in = "".join(json.dumps({"op": op, "pattern": p, "flags": f, "text": t, "replacement": r,
                                    "flavor": "java"}, ensure_ascii=False, separators=(",", ":")) + "\n"
                        for op, p, f, t, r in table)
    oracle_in = "".join("\t".join(b64(x) for x in case) + "\n" for case in table)
    engine_out = run([engine, "-XX:-EnableSignalHandling"], engine_in)
    oracle_out = run(oracle, oracle_in)

    ordered = lambda line: json.loads(line, object_pairs_hook=list)  # key order counts
    failed = 0
    for i, case in enumerate(table):
        got = engine_out[i] if i < len(engine_out) else ""
        want = oracle_out[i] if i < len(oracle_out) else ""
        try:
            same = ordered(got) == ordered(want)
        except ValueError:
            same = False
        if not same:
            failed += 1
            print(f"FAIL {case!r}\n  engine {got}\n  java   {want}")
    print(f"{len(table) - failed} passed, {failed} failed")
    return 1 if failed or len(table) < 300 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
