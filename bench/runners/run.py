"""Benchmark (run by hand): how long the R and Elixir engine programs take to
answer a test and a replace on a 1 MB and a 10 MB text (the largest text the
host accepts), beside the bare start of their interpreter (an empty program),
with the ratio of the two. Each time is the best of BENCH_RUNS runs (3 by
default); one engine process answers all runs, as the host keeps it.

Usage: [BENCH_RUNS=n] python3 bench/runners/run.py [BUILD_BIN_FOLDER]
"""
import json
import os
import shutil
import subprocess
import sys
import time

RUNS = int(os.environ.get("BENCH_RUNS", "3"))
HERE = os.path.dirname(os.path.abspath(__file__))
BIN = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "build", "bin")

ENGINES = [
    ("R", "tavelbrook-r-engine", [shutil.which("Rscript") or "Rscript", "--no-init-file", "--no-environ", "-e", "0"]),
    ("Elixir", "tavelbrook-elixir-engine", [shutil.which("elixir") or "elixir", "-e", "0"]),
]


def make_text(size):
    """Lines of mixed text with CR LF ends; every 1,000th line holds a needle,
    so even 10 MB stays under the 10,000-match cap."""
    lines, total, n = [], 0, 0
    while total < size:
        line = "the quick brown fox jumps over the lazy dog 2024-12-17 café naïve%s\r\n" % (
            " needle %d" % n if n % 1000 == 0 else "")
        lines.append(line)
        total += len(line.encode("utf-8"))
        n += 1
    return "".join(lines).encode("utf-8")[:size].decode("utf-8", "ignore")


def best(action):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    texts = [("1 MB", make_text(1_000_000)), ("10 MB", make_text(10_000_000))]
    print("%-7s %-6s %-8s %10s %10s %7s" % ("engine", "text", "op", "engine s", "bare s", "ratio"))
    for name, program, bare in ENGINES:
        bare_time = best(lambda: subprocess.run(bare, capture_output=True, check=True))
        engine = subprocess.Popen([os.path.join(BIN, program)], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

        def ask(request):
            engine.stdin.write((json.dumps(request, ensure_ascii=False) + "\n").encode("utf-8"))
            engine.stdin.flush()
            reply = json.loads(engine.stdout.readline())
            if reply.get("status") not in ("ok", "ok_replace"):
                raise SystemExit("%s: %s" % (name, json.dumps(reply)[:200]))

        for label, text in texts:
            for op, request in [
                ("test", {"op": "test", "pattern": r"needle (\d+)", "flags": "", "text": text}),
                ("replace", {"op": "replace", "pattern": r"needle (\d+)", "flags": "", "text": text,
                             "replacement": "pin \\1"}),
            ]:
                took = best(lambda: ask(request))
                print("%-7s %-6s %-8s %10.3f %10.3f %7.1f" % (name, label, op, took, bare_time, took / bare_time))
        engine.stdin.close()
        engine.wait()


if __name__ == "__main__":
    main()
