#!/usr/bin/env python3
"""Java engine round trip vs the same search in one JVM.

A 1 MB text with a handful of matches goes through tavelbrook-java-engine's
standard input and output, request after request, and the same search runs in
a single JVM directly (DirectSearch.java); both after warm-up. Prints the mean
time of each and their ratio (goal: engine / direct <= 1.5).

    bench/java-engine/run.py [BUILD_DIR]      (default: build)
"""
import json
import os
import random
import subprocess
import sys
import tempfile
import time

WARMUP, ROUNDS = 30, 50
PATTERN = r"needle-(\d+)"
# Text beyond Latin-1 makes the JVM hold it as UTF-16 and decode it the slow way.
TEXT_KINDS = [
    ("ASCII", ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"]),
    ("mixed Greek", ["alpha", "beta", "gamma", "delta", "épsilon", "zeta", "ήτα", "theta", "iota", "kappa"]),
]


def make_text(words):
    rng = random.Random(7)
    parts, size = [], 0
    while size < 1_000_000:
        w = rng.choice(words)
        parts.append(w)
        size += len(w.encode("utf-8")) + 1
    for k in range(5):  # a few matches, spread over the text
        parts[len(parts) * (2 * k + 1) // 10] = f"needle-{k}{k}"
    return " ".join(parts)


def time_engine(program, text):
    line = (json.dumps({"op": "test", "pattern": PATTERN, "flags": "", "text": text, "flavor": "java"},
                       ensure_ascii=False, separators=(",", ":")) + "\n").encode("utf-8")
    proc = subprocess.Popen([program, "-XX:-EnableSignalHandling"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def one():
        proc.stdin.write(line)
        proc.stdin.flush()
        reply = proc.stdout.readline()
        assert reply.startswith(b'{"status":"ok"'), reply[:200]
        return reply

    for _ in range(WARMUP):
        one()
    start = time.perf_counter()
    for _ in range(ROUNDS):
        reply = one()
    elapsed = (time.perf_counter() - start) / ROUNDS
    proc.stdin.close()
    proc.wait()
    return elapsed, len(json.loads(reply)["matches"])


def time_direct(text):
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["javac", "-d", tmp, os.path.join(here, "DirectSearch.java")], check=True)
        path = os.path.join(tmp, "text.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        out = subprocess.run(["java", "-XX:+UseSerialGC", "-cp", tmp, "DirectSearch", path, PATTERN,
                              str(WARMUP), str(ROUNDS)], check=True, capture_output=True, text=True).stdout
    return int(out.split()[0]) / 1e9


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    program = os.path.join(build, "bin", "tavelbrook-java-engine")
    for kind, words in TEXT_KINDS:
        text = make_text(words)
        engine, matches = time_engine(program, text)
        direct = time_direct(text)
        print(f"{kind} text: {len(text.encode('utf-8'))} bytes, {matches} matches, "
              f"{ROUNDS} rounds after {WARMUP} warm-up")
        print(f"  engine round trip: {engine * 1e3:8.3f} ms")
        print(f"  direct in one JVM: {direct * 1e3:8.3f} ms")
        print(f"  ratio engine/direct: {engine / direct:.2f} (goal <= 1.5)")


if __name__ == "__main__":
    main()
