"""What the differential checks of the script-runner engines share: the
cases drawn from the shared runner table, the oracle's output read case by
case, and the engine's replies compared with it.

The oracle prints "CASE n" before the lines of case n. A test line is the
start, the match and the group texts joined by tabs; a replace prints the
result on one line. Tabs, line feeds and backslashes inside texts are
written as \\t, \\n and \\\\."""
import json
import subprocess


def gather_cases(table, language, test_flag_suffix="", replace_flags=""):
    """(op, pattern, flags, text, replacement) for every pattern and non-empty
    text: a test per flag set, a replace per template of the language."""
    cases = []
    for p in table["patterns"]:
        for t in table["texts"]:
            if not t:
                continue
            for f in table["flags"]:
                cases.append(("test", p, f + test_flag_suffix, t, ""))
            for r in table["replacements"][language]:
                cases.append(("replace", p, replace_flags, t, r))
    return cases


def expected_lines(stdout):
    """The oracle's non-empty lines by case number."""
    expected, current = {}, None
    for line in stdout.decode("utf-8").split("\n"):
        if line.startswith("CASE "):
            current = int(line[5:])
            expected[current] = []
        elif line and current is not None:
            expected[current].append(line)
    return expected


def unescape(s):
    return s.replace("\\n", "\n").replace("\\t", "\t").replace("\\\\", "\\")


def compare(engine, cases, expected, unesc=unescape, captures=None, timeout=600):
    """Sends every case to the engine and compares its replies with the
    oracle's lines; prints each difference and returns the exit code.
    `captures(match, wanted)` gives the reply's groups on the oracle's
    footing, with `wanted` the oracle's groups for that match (or None)."""
    requests = "".join(json.dumps({"op": op, "pattern": p, "flags": f, "text": t, "replacement": r},
                                  ensure_ascii=False) + "\n" for op, p, f, t, r in cases)
    replies = subprocess.run([engine], input=requests.encode("utf-8"), capture_output=True, timeout=timeout)
    replies = [json.loads(l) for l in replies.stdout.decode("utf-8").splitlines()]
    failures = 0
    for i, (case, reply) in enumerate(zip(cases, replies)):
        lines = expected.get(i, [])
        if case[0] == "replace":
            want = unesc(lines[0]) if lines else ""
            got = reply.get("result")
        else:
            want = []
            for line in lines:
                fields = line.split("\t")
                want.append([int(fields[0]), unesc(fields[1]), [unesc(g) for g in fields[2:]]])
            got = []
            for m in reply.get("matches", []):
                wanted = want[len(got)][2] if len(got) < len(want) else None
                got.append([m["index"], m["match"], captures(m, wanted) if captures else m["captures"]])
        if want != got:
            failures += 1
            print("FAIL", json.dumps(case, ensure_ascii=False), "\n  want", want, "\n  got ", got)
    if len(replies) != len(cases):
        failures += 1
        print("FAIL: %d replies for %d cases" % (len(replies), len(cases)))
    print("%d passed, %d failed" % (len(cases) - failures, failures))
    return 1 if failures else 0
