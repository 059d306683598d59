"""The Elixir runner against Elixir itself: Regex.scan (texts and
positions) and Regex.replace, run by this test over the shared runner
cases. Usage: differential.py ENGINE CASES.json"""
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common", "tests"))
from runner_differential import compare, expected_lines, gather_cases  # noqa: E402


def ex_binary(text):
    return "<<%s>>" % ",".join(str(b) for b in text.encode("utf-8"))


def main():
    engine, cases_path = sys.argv[1], sys.argv[2]
    table = json.load(open(cases_path, encoding="utf-8"))
    cases = gather_cases(table, "elixir", test_flag_suffix="u", replace_flags="u")
    script = ["esc = fn s -> s |> String.replace(\"\\\\\", \"\\\\\\\\\") |> String.replace(\"\\t\", \"\\\\t\") |> String.replace(\"\\n\", \"\\\\n\") end"]
    for i, (op, p, f, t, r) in enumerate(cases):
        opts = "[:unicode" + (", :caseless" if "i" in f else "") + "]"
        script.append("IO.puts(\"CASE %d\")" % i)
        script.append("re = Regex.compile!(%s, %s)" % (ex_binary(p), opts))
        if op == "replace":
            script.append("IO.puts(esc.(Regex.replace(re, %s, %s, global: true)))" % (ex_binary(t), ex_binary(r)))
        else:
            script.append(
                "t = %s; Enum.zip(Regex.scan(re, t), Regex.scan(re, t, return: :index)) |> Enum.each(fn {texts, [{s, _} | _]} -> "
                "IO.puts(Enum.join([Integer.to_string(s) | Enum.map(texts, esc)], \"\\t\")) end)" % ex_binary(t))
    done = subprocess.run([shutil.which("elixir"), "-e", "\n".join(script)], capture_output=True, timeout=300)
    if done.returncode != 0:
        print(done.stderr.decode("utf-8", "replace"))
        return 1

    # Regex.scan gives "" for a group that took no part and leaves trailing
    # ones out; compare on that footing.
    def captures(match, wanted):
        caps = ["" if c is None else c for c in match["captures"]]
        while wanted is not None and caps and caps[-1] == "" and len(caps) > len(wanted):
            caps.pop()
        return caps

    return compare(engine, cases, expected_lines(done.stdout), captures=captures, timeout=900)


if __name__ == "__main__":
    sys.exit(main())
