"""Benchmark (run by hand): counts the matches of ten patterns on a 1 MB text
with tavelbrook-postgres-engine and with a PostgreSQL 15 server in a
throw-away cluster (regexp_count on the same text held in a table, timed on
the server with clock_timestamp), and prints engine/server time ratios. Each
side's time is the best of RUNS runs.

Usage: python3 bench/postgres/run.py [build/bin/tavelbrook-postgres-engine]
"""
import json
import os
import random
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "sidecars", "postgres", "tests"))
from differential import Cluster, sql_literal  # noqa: E402

RUNS = 5

PATTERNS = [
    ("literal", r"quick", ""),
    ("class run", r"[[:digit:]]+", ""),
    ("alternation", r"apple|banana|cherry|grape|lemon", ""),
    ("bounded repeat", r"[a-z]{5,8}", ""),
    ("back-reference", r"(\w+) \1", ""),
    ("look-ahead", r"\w+(?=,)", ""),
    ("case-insensitive", r"the", "i"),
    ("word boundary", r"\yfox\y", ""),
    ("captures", r"(\d+)-(\d+)", ""),
    ("non-greedy", r"<.*?>", ""),
]


def make_text(size=1 << 20):
    rnd = random.Random(7)
    words = ("the quick brown fox jumps over lazy dog apple banana cherry grape lemon The THE "
             "régime naïve café 日本 fox, over, 12-34 2024 <tag> <b>x</b> that that is is").split()
    out, n = [], 0
    while n < size:
        w = rnd.choice(words)
        if rnd.random() < 0.05:
            w = str(rnd.randint(0, 99999))
        sep = "\n" if rnd.random() < 0.02 else " "
        out.append(w + sep)
        n += len((w + sep).encode("utf-8"))
    return "".join(out)


def main():
    engine = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bin", "tavelbrook-postgres-engine")
    text = make_text()
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    ours = {}
    # The request lines are encoded before the clock starts and the reply is
    # decoded after it stops: Python's own JSON work on 1 MB is not the
    # engine's, just as the server's time leaves out its client. What is
    # timed is the pipe both ways and everything the program does.
    def encode(pattern, flags):
        line = json.dumps({"op": "test", "pattern": pattern, "flags": flags, "text": text}, ensure_ascii=False)
        return line.encode("utf-8") + b"\n"
    def ask(line):
        t0 = time.perf_counter()
        proc.stdin.write(line)
        proc.stdin.flush()
        reply = proc.stdout.readline()
        return reply, time.perf_counter() - t0
    ask(encode("warm", ""))
    # The fixed cost of one request (1 MB of JSON in, parsed, decoded): a
    # pattern anchored to a character the text lacks finds nothing at once.
    line = encode(r"^\x01", "")
    overhead = min(ask(line)[1] for _ in range(5))
    for name, pattern, flags in PATTERNS:
        line = encode(pattern, flags)
        # The best of RUNS runs, as the machine may be shared and noisy.
        best = None
        for _ in range(RUNS):
            reply, secs = ask(line)
            best = secs if best is None else min(best, secs)
        ours[name] = (len(json.loads(reply).get("matches", [])), best)
    proc.stdin.close()
    proc.wait()

    cluster = Cluster("/usr/lib/postgresql/15/bin")
    server = {}
    try:
        cluster.start()
        script = os.path.join(cluster.dir, "bench.sql")
        with open(script, "w", encoding="utf-8") as f:
            f.write("CREATE TABLE bench(t text);\nINSERT INTO bench VALUES (%s);\n" % sql_literal(text))
            f.write("""CREATE FUNCTION timed(p text, fl text) RETURNS text LANGUAGE plpgsql AS $fn$
DECLARE t0 timestamptz; n int;
BEGIN
  PERFORM length(t) FROM bench;
  t0 := clock_timestamp();
  SELECT regexp_count(t, p, 1, fl) INTO n FROM bench;
  RETURN n || ' ' || extract(epoch FROM clock_timestamp() - t0);
END $fn$;
""")
            for name, pattern, flags in PATTERNS:
                for _ in range(RUNS):
                    f.write("SELECT timed(%s, %s);\n" % (sql_literal(pattern), sql_literal(flags)))
        os.chmod(script, 0o644)
        lines = [l for l in cluster.psql(script).splitlines() if l.strip()]
        for k, (name, _, _) in enumerate(PATTERNS):
            runs = [l.split() for l in lines[RUNS * k:RUNS * (k + 1)]]
            server[name] = (int(runs[0][0]), min(float(secs) for _, secs in runs))
    finally:
        cluster.stop()

    print("%-18s %9s %9s %10s %10s %7s %9s" % ("pattern", "ours", "server", "ours s", "server s", "ratio",
                                                 "-overhead"))
    worst = 0.0
    for name, _, _ in PATTERNS:
        (on, ot), (sn, st) = ours[name], server[name]
        ratio = ot / st if st > 0 else float("inf")
        worst = max(worst, ratio)
        net = max(ot - overhead, 0.0) / st if st > 0 else float("inf")
        print("%-18s %9d %9d %10.4f %10.4f %7.2f %9.2f%s" % (name, on, sn, ot, st, ratio, net,
                                                          "" if on == sn else "  COUNT DIFFERS"))
    print("text: %d bytes; worst ratio %.2f (goal <= 1.0); fixed request overhead %.4f s "
          "(the -overhead column leaves it out)" % (len(text.encode("utf-8")), worst, overhead))


if __name__ == "__main__":
    main()
