"""The R runner against R itself: gregexpr with regmatches, its capture
attributes, and gsub, all with perl = TRUE, run by this test over the
shared runner cases. Usage: differential.py ENGINE CASES.json"""
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common", "tests"))
from runner_differential import compare, expected_lines, gather_cases, unescape  # noqa: E402


def r_string(text):
    raw = ",".join(str(b) for b in text.encode("utf-8")) or ""
    return 'local({s <- rawToChar(as.raw(c(%s))); Encoding(s) <- "UTF-8"; s})' % raw if raw else '""'


def main():
    engine, cases_path = sys.argv[1], sys.argv[2]
    table = json.load(open(cases_path, encoding="utf-8"))
    cases = gather_cases(table, "r")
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
    return compare(engine, cases, expected_lines(done.stdout),
                   unesc=lambda s: None if s == "\\N" else unescape(s), timeout=900)


if __name__ == "__main__":
    sys.exit(main())
