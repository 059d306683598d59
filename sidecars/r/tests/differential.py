"""The R runner against R itself: gregexpr with regmatches, its capture
attributes, and gsub, all with perl = TRUE, run by this test over the
shared runner cases. Usage: differential.py ENGINE CASES.json"""
import json
import shutil
import subprocess
import sys


def r_string(text):
    raw = ",".join(str(b) for b in text.encode("utf-8")) or ""
    return 'local({s <- rawToChar(as.raw(c(%s))); Encoding(s) <- "UTF-8"; s})' % raw if raw else '""'


def main():
    engine, cases_path = sys.argv[1], sys.argv[2]
    table = json.load(open(cases_path, encoding="utf-8"))
    cases = []
    for p in table["patterns"]:
        for t in table["texts"]:
            if not t:
                continue
            for f in table["flags"]:
                cases.append(("test", p, f, t, ""))
            for r in table["replacements"]["r"]:
                cases.append(("replace", p, "", t, r))
    # R computes what it should be, one case after another.
    program = ["esc <- function(s) gsub('\\n', '\\\\n', gsub('\\t', '\\\\t', gsub('\\\\', '\\\\\\\\', s, fixed=TRUE), fixed=TRUE), fixed=TRUE)"]
    for i, (op, p, f, t, r) in enumerate(cases):
        ic = "TRUE" if "i" in f else "FALSE"
        program.append("p <- %s; t <- %s; r <- %s" % (r_string(p), r_string(t), r_string(r)))
        program.append("writeLines('CASE %d')" % i)
        if op == "replace":
            program.append("writeLines(esc(gsub(p, r, t, perl=TRUE, ignore.case=%s)), useBytes=TRUE)" % ic)
            continue
        program.append("m <- gregexpr(p, t, perl=TRUE, ignore.case=%s)" % ic)
        program.append("if (m[[1]][1] > 0) { texts <- regmatches(t, m)[[1]]; cs <- attr(m[[1]], 'capture.start'); "
                       "cl <- attr(m[[1]], 'capture.length'); for (k in seq_along(texts)) { "
                       "g <- if (is.null(cs)) character(0) else sapply(seq_len(ncol(cs)), function(j) "
                       "if (cs[k, j] < 1) '\\\\N' else esc(substr(t, cs[k, j], cs[k, j] + cl[k, j] - 1))); "
                       "writeLines(paste(c(m[[1]][k] - 1, esc(texts[k]), g), collapse='\\t'), useBytes=TRUE) } }")
    done = subprocess.run([shutil.which("Rscript"), "--no-init-file", "--no-environ", "-"],
                          input="\n".join(program).encode("utf-8"), capture_output=True, timeout=300)
    if done.returncode != 0:
        print(done.stderr.decode("utf-8", "replace"))
        return 1
    expected, current = {}, None
    for line in done.stdout.decode("utf-8").split("\n"):
        if line.startswith("CASE "):
            current = int(line[5:])
            expected[current] = []
        elif line and current is not None:
            expected[current].append(line)

    def unesc(s):
        return None if s == "\\N" else s.replace("\\n", "\n").replace("\\t", "\t").replace("\\\\", "\\")

    requests = "".join(json.dumps({"op": op, "pattern": p, "flags": f, "text": t, "replacement": r},
                                  ensure_ascii=False) + "\n" for op, p, f, t, r in cases)
    replies = subprocess.run([engine], input=requests.encode("utf-8"), capture_output=True, timeout=600)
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
            got = [[m["index"], m["match"], m["captures"]] for m in reply.get("matches", [])]
        if want != got:
            failures += 1
            print("FAIL", json.dumps(case, ensure_ascii=False), "\n  want", want, "\n  got ", got)
    if len(replies) != len(cases):
        failures += 1
        print("FAIL: %d replies for %d cases" % (len(replies), len(cases)))
    print("%d passed, %d failed" % (len(cases) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
