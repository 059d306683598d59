"""The Elixir runner against Elixir itself: Regex.scan (texts and
positions) and Regex.replace, run by this test over the shared runner
cases. Usage: differential.py ENGINE CASES.json"""
import json
import shutil
import subprocess
import sys


def ex_binary(text):
    return "<<%s>>" % ",".join(str(b) for b in text.encode("utf-8"))


def main():
    engine, cases_path = sys.argv[1], sys.argv[2]
    table = json.load(open(cases_path, encoding="utf-8"))
    cases = []
    for p in table["patterns"]:
        for t in table["texts"]:
            if not t:
                continue
            for f in table["flags"]:
                cases.append(("test", p, f + "u", t, ""))
            for r in table["replacements"]["elixir"]:
                cases.append(("replace", p, "u", t, r))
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
    expected, current = {}, None
    for line in done.stdout.decode("utf-8").split("\n"):
        if line.startswith("CASE "):
            current = int(line[5:])
            expected[current] = []
        elif current is not None:
            expected[current].append(line)

    def unesc(s):
        return s.replace("\\n", "\n").replace("\\t", "\t").replace("\\\\", "\\")

    requests = "".join(json.dumps({"op": op, "pattern": p, "flags": f, "text": t, "replacement": r},
                                  ensure_ascii=False) + "\n" for op, p, f, t, r in cases)
    replies = subprocess.run([engine], input=requests.encode("utf-8"), capture_output=True, timeout=900)
    replies = [json.loads(l) for l in replies.stdout.decode("utf-8").splitlines()]
    failures = 0
    for i, (case, reply) in enumerate(zip(cases, replies)):
        lines = [l for l in expected.get(i, [])]
        if lines and lines[-1] == "":
            lines.pop()
        if case[0] == "replace":
            want = unesc(lines[0]) if lines else ""
            got = reply.get("result")
        else:
            want = []
            for line in lines:
                fields = line.split("\t")
                # Regex.scan gives "" for a group that took no part and
                # leaves trailing ones out; compare on that footing.
                want.append([int(fields[0]), unesc(fields[1]), [unesc(g) for g in fields[2:]]])
            got = []
            for m in reply.get("matches", []):
                caps = ["" if c is None else c for c in m["captures"]]
                while caps and caps[-1] == "" and len(caps) > len(want[len(got)][2]) if len(got) < len(want) else False:
                    caps.pop()
                got.append([m["index"], m["match"], caps])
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
