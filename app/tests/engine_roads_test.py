"""Every flavour with an engine program is answered by it through the
command dispatcher: test_regex and replace_regex through the command-line
harness, which sits beside the engine programs in build/bin.

Usage: engine_roads_test.py TAVELBROOK_INVOKE
"""
import json
import os
import subprocess
import sys

invoke = sys.argv[1]
failures = []

# flavour, engine note, index of "a" after "😀" in the engine's own unit
# (UTF-8 bytes, UTF-16 code units or characters), and the template that
# puts group 1 in brackets in that flavour's replacement syntax.
ROADS = [
    ("java", "authentic-java", 2, "[$1]"),
    ("kotlin", "authentic-java", 2, "[$1]"),
    ("scala", "authentic-java", 2, "[$1]"),
    ("groovy", "authentic-java", 2, "[$1]"),
    ("clojure", "authentic-java", 2, "[$1]"),
    ("csharp", "authentic-csharp", 2, "[$1]"),
    ("go", "authentic-go", 4, "[${1}]"),
    ("ruby", "authentic-ruby", 4, "[\\1]"),
    ("python", "authentic-python", 4, "[\\1]"),
    ("perl", "authentic-perl", 4, "[$1]"),
    ("php", "authentic-php", 4, "[$1]"),
    ("mysql", "authentic-mysql", 4, "[$1]"),
    ("swift", "authentic-swift", 2, "[$1]"),
    ("r", "authentic-r", 1, "[\\1]"),
    ("elixir", "authentic-elixir", 4, "[\\1]"),
    ("postgresql", "authentic-postgres", 4, "[\\1]"),
    ("postgres", "authentic-postgres", 4, "[\\1]"),
]


def call(name, args):
    done = subprocess.run([invoke, name, json.dumps(args, ensure_ascii=False)], capture_output=True, timeout=120)
    return done.returncode, json.loads(done.stdout.decode("utf-8"))


def check(name, ok, detail=""):
    if not ok:
        failures.append(name)
        print("FAIL", name, detail)


for flavor, note, astral_index, template in ROADS:
    flags = "u" if flavor == "elixir" else ""
    status, got = call("test_regex", {"pattern": "(a)", "text": "😀a", "flags": flags, "flavor": flavor})
    check(flavor + ": answered by its engine program",
          status == 0 and len(got) == 1 and got[0]["engine_note"] == note and got[0]["captures"] == ["a"], got)
    check(flavor + ": index in the engine's unit", status == 0 and got and got[0]["index"] == astral_index, got)
    status, got = call("replace_regex", {"pattern": "(a)", "text": "xay", "flags": flags, "flavor": flavor,
                                         "replacement": template})
    check(flavor + ": replace", status == 0 and got.get("result") == "x[a]y", got)
    status, got = call("test_regex", {"pattern": "(", "text": "x", "flags": "", "flavor": flavor})
    check(flavor + ": a bad pattern is the engine's InvalidPattern",
          status == 1 and got.get("kind") == "InvalidPattern" and got.get("message"), got)

# A script runner counts as its flavour's engine only where its interpreter
# is found (Rscript and elixir are installed here, dart is not): without dart
# the Dart flavour is answered by the in-process JavaScript-semantics engine
# instead of an engine program that can only say dart is missing.
for flavor, enabled in (("r", True), ("elixir", True), ("dart", False)):
    status, got = call("engine_enabled_for_flavor", {"flavor": flavor})
    check(flavor + ": shown as its own engine only with its interpreter", status == 0 and got is enabled, got)
status, got = call("test_regex", {"pattern": "a", "text": "a", "flags": "", "flavor": "dart"})
check("dart: answered by the in-process fallback without dart",
      status == 0 and len(got) == 1 and got[0]["engine_note"] == "authentic-ecmascript", got)

print("%d failed" % len(failures) if failures else "engine roads: all flavours answered by their engines")
sys.exit(1 if failures else 0)
