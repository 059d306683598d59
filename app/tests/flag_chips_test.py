"""Every flag chip does what its tooltip says, on the engine that answers the
flavour through the command dispatcher (the road the window's commands take):
for each flavour and chip a probe that finds one thing with the chip on and
something else (or nothing) with it off. Chips that need no probe are left
out: g (every search here finds all matches), Unicode u (JavaScript, PHP,
Elixir, Dart) and the shell's E (its default). JavaScript and TypeScript are
matched in the page, not here. Dart runs with the stand-in interpreter.

Usage: flag_chips_test.py TAVELBROOK_INVOKE STAND_IN_DART
"""
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

invoke, stand_in_dart = sys.argv[1], sys.argv[2]
env = dict(os.environ, TAVELBROOK_DART_BIN=stand_in_dart)

# The probes, by what the tooltip promises: pattern, text, and the first
# match (index in the engine's unit, text) with the chip on; with it off
# the first match is `off` (None: no match).
CASE = ("A", "xa", (1, "a"), None)
MULTILINE = ("^b", "a\nb", (2, "b"), None)
DOTALL = ("a.b", "xa\nb", (1, "a\nb"), None)
EXTENDED = ("a b # note", "xab", (1, "ab"), None)
UNGREEDY = ("a+", "aaa", (0, "a"), (0, "aaa"))
NEWLINE_SENSITIVE = [("^b", "a\nb", (2, "b"), None), ("a.b", "a\nb", None, (0, "a\nb"))]
UNIX_LINES = ("a.b", "xa\rb", (1, "a\rb"), None)

JVM_CHIPS = {"i": [CASE], "m": [MULTILINE], "s": [DOTALL], "x": [EXTENDED]}
CHIPS = {
    "python": JVM_CHIPS, "java": JVM_CHIPS, "kotlin": JVM_CHIPS, "scala": JVM_CHIPS, "groovy": JVM_CHIPS,
    "clojure": JVM_CHIPS, "csharp": JVM_CHIPS, "php": JVM_CHIPS, "perl": JVM_CHIPS, "rust": JVM_CHIPS,
    "r": JVM_CHIPS, "elixir": JVM_CHIPS,
    "go": {"i": [CASE], "m": [MULTILINE], "s": [DOTALL], "U": [UNGREEDY]},
    "ruby": {"i": [CASE], "m": [DOTALL], "x": [EXTENDED]},
    "dart": {"i": [CASE], "m": [MULTILINE], "s": [DOTALL]},
    "postgresql": {"i": [CASE], "n": NEWLINE_SENSITIVE, "x": [("a b", "xab", (1, "ab"), None)]},
    "mysql": {"i": [CASE], "m": [MULTILINE], "n": [DOTALL], "u": [UNIX_LINES]},
    "shell": {"i": [CASE]},
}

# A chip the engine has no letter for travels as an inline option before the
# pattern: offsets, groups and replacements still refer to the text alone.
EXACT = [
    ("r", "m", {"pattern": "^(?<w>b)", "text": "é\na\nb"}, {"index": 4, "match": "b", "captures": ["b"]}),
    ("r", "msx", {"pattern": "(*CRLF) a .+ (b) $", "text": "é\r\nxa\r\nb"},
     {"index": 4, "match": "a\r\nb", "captures": ["b"]}),
    ("mysql", "u", {"pattern": "a.(b)", "text": "é\ra\rb"}, {"index": 3, "match": "a\rb", "captures": ["b"]}),
]
REPLACE_EXACT = [
    ("r", "m", {"pattern": "^(b)", "text": "a\nb", "replacement": "[\\1]"}, "a\n[b]"),
    ("mysql", "ic", {"pattern": "A", "text": "aA", "replacement": "x"}, "ax"),
    ("mysql", "ci", {"pattern": "A", "text": "aA", "replacement": "x"}, "xx"),
]


def call(name, args):
    done = subprocess.run([invoke, name, json.dumps(args, ensure_ascii=False)], capture_output=True, timeout=120,
                          env=env)
    return done.returncode, json.loads(done.stdout.decode("utf-8"))


def first(flavor, pattern, text, flags):
    status, got = call("test_regex", {"pattern": pattern, "text": text, "flags": flags, "flavor": flavor})
    if status != 0:
        return ("error", got)
    return (got[0]["index"], got[0]["match"]) if got else None


jobs = []
for flavor, chips in CHIPS.items():
    for chip, probes in chips.items():
        for pattern, text, on, off in probes:
            jobs.append((flavor, chip, pattern, text, on, off))


def run(job):
    flavor, chip, pattern, text, on, off = job
    got_on = first(flavor, pattern, text, chip)
    got_off = first(flavor, pattern, text, "")
    if got_on != on or got_off != off:
        return "FAIL %s chip %s: %r on %r: with it %r (want %r), without %r (want %r)" % (
            flavor, chip, pattern, text, got_on, on, got_off, off)
    return None


def run_exact(job):
    flavor, flags, args, want = job
    status, got = call("test_regex", dict(args, flags=flags, flavor=flavor))
    seen = {k: got[0][k] for k in want} if status == 0 and got else got
    return None if seen == want else "FAIL %s %s %r: %r, want %r" % (flavor, flags, args, seen, want)


def run_replace(job):
    flavor, flags, args, want = job
    status, got = call("replace_regex", dict(args, flags=flags, flavor=flavor))
    result = got.get("result") if status == 0 else got
    return None if result == want else "FAIL replace %s %s %r: %r, want %r" % (flavor, flags, args, result, want)


with ThreadPoolExecutor(4) as pool:
    failures = [f for f in list(pool.map(run, jobs)) + list(pool.map(run_exact, EXACT)) +
                list(pool.map(run_replace, REPLACE_EXACT)) if f]
for f in failures:
    print(f)
total = len(jobs) + len(EXACT) + len(REPLACE_EXACT)
print("%d passed, %d failed" % (total - len(failures), len(failures)))
sys.exit(1 if failures else 0)
