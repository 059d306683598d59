"""Compares tavelbrook-postgres-engine with a real PostgreSQL 15 server.

Usage: differential.py ENGINE [PG_BIN_DIR]

A throw-away cluster is made with initdb in a temporary folder (UTF-8, locale
C.UTF-8) and started listening on a Unix socket in that folder only; when run
as root, the server runs as the unprivileged user nobody. Every case of
differential_cases.py goes through the server in one SQL script (regexp_count,
regexp_instr, regexp_substr, regexp_matches with 'g', regexp_replace with 'g')
and through the engine program in one run; the cluster is removed at the end.

Documented differences of the engine program, translated here:
- An empty match that starts where the previous match ended is dropped by the
  engine; PostgreSQL keeps it. Such matches are removed from the server's
  list, and the expected replacement is rebuilt from the remaining matches.
- In templates the engine reads \\0 as the whole match; PostgreSQL writes \\&
  for it (and leaves \\0 alone). The server gets \\& in place of \\0.
- The engine reports byte offsets; the server reports character positions
  from 1. The engine's offsets are converted to character indices.
- Compile errors: the server's "invalid regular expression: M" must be the
  engine's "Spencer compile: Spencer ARE error N: M".
"""
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import differential_cases  # noqa: E402


def build_cases():
    cases = []
    for group in differential_cases.GROUPS:
        reps = group["replacements"]
        for pattern in group["patterns"]:
            for text in group["texts"]:
                for flags in group["flags"]:
                    cases.append({"pattern": pattern, "text": text, "flags": flags,
                                  "replacement": reps[len(cases) % len(reps)]})
    # Too many colours: more distinct literal characters than colours exist.
    cases.append({"pattern": "".join(chr(0x20000 + 2 * k) for k in range(33000)),
                  "text": "x", "flags": "", "replacement": "-"})
    # Too complex: nested counted repetitions exhaust the compile space.
    cases.append({"pattern": "(?:(?:a{255}){255}){255}", "text": "a", "flags": "", "replacement": "-"})
    return cases


def pg_template(tmpl):
    """The engine's template in PostgreSQL's spelling: \\0 becomes \\&."""
    out, i = [], 0
    while i < len(tmpl):
        if tmpl[i] == "\\" and i + 1 < len(tmpl):
            out.append("\\&" if tmpl[i + 1] == "0" else tmpl[i:i + 2])
            i += 2
        else:
            out.append(tmpl[i])
            i += 1
    return "".join(out)


def expand(tmpl, text, start, end, groups, whole_token):
    """Template expansion over character indices; whole_token is '0' (engine) or '&' (server)."""
    out, i = [], 0
    while i < len(tmpl):
        c = tmpl[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        if i + 1 >= len(tmpl):
            out.append("\\")
            break
        d = tmpl[i + 1]
        i += 2
        if d == "\\":
            out.append("\\")
        elif d == whole_token:
            out.append(text[start:end])
        elif "1" <= d <= "9":
            k = int(d)
            if k <= len(groups) and groups[k - 1] is not None:
                out.append(groups[k - 1])
        else:
            out.append("\\" + d)
    return "".join(out)


def replace_all(tmpl, text, matches, whole_token):
    out, pos = [], 0
    for m in matches:
        out.append(text[pos:m["start"]])
        out.append(expand(tmpl, text, m["start"], m["end"], m["groups"], whole_token))
        pos = m["end"]
    out.append(text[pos:])
    return "".join(out)


def sql_literal(s):
    return "'" + s.replace("'", "''") + "'"


PROBE = r"""
CREATE FUNCTION probe(p text, f text, s text, r text) RETURNS text LANGUAGE plpgsql AS $fn$
DECLARE n int; caps json; pos json; rep text;
BEGIN
  n := regexp_count(s, p, 1, f);
  SELECT coalesce(json_agg(to_json(m) ORDER BY o), '[]'::json) INTO caps
    FROM regexp_matches(s, p, f || 'g') WITH ORDINALITY AS x(m, o);
  SELECT coalesce(json_agg(json_build_array(regexp_instr(s, p, 1, i, 0, f), regexp_substr(s, p, 1, i, f)) ORDER BY i), '[]'::json)
    INTO pos FROM generate_series(1, n) AS i;
  rep := regexp_replace(s, p, r, f || 'g');
  RETURN json_build_object('caps', caps, 'pos', pos, 'rep', rep)::text;
EXCEPTION WHEN others THEN
  RETURN json_build_object('error', SQLERRM)::text;
END $fn$;
"""


class Cluster:
    def __init__(self, bindir):
        self.bindir = bindir
        self.dir = tempfile.mkdtemp(prefix="tb-pg-")
        self.as_root = os.geteuid() == 0
        if self.as_root:
            nobody = pwd.getpwnam("nobody")
            os.chown(self.dir, nobody.pw_uid, nobody.pw_gid)
        os.chmod(self.dir, 0o700)
        self.data = os.path.join(self.dir, "data")
        self.proc = None

    def run_as(self, args, **kw):
        if self.as_root:
            args = ["runuser", "-u", "nobody", "--"] + args
        return subprocess.run(args, cwd=self.dir, **kw)

    def start(self):
        env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
        self.run_as([os.path.join(self.bindir, "initdb"), "-D", self.data, "-E", "UTF8", "--locale=C.UTF-8",
                     "-A", "trust", "-U", "postgres", "--no-sync"], check=True, capture_output=True, env=env)
        args = [os.path.join(self.bindir, "postgres"), "-D", self.data, "-k", self.dir,
                "-c", "listen_addresses=", "-c", "fsync=off", "-c", "max_stack_depth=7MB"]
        if self.as_root:
            args = ["runuser", "-u", "nobody", "--"] + args
        self.log = open(os.path.join(self.dir, "server.log"), "wb")
        self.proc = subprocess.Popen(args, cwd=self.dir, stdout=self.log, stderr=subprocess.STDOUT, env=env)
        for _ in range(200):
            if os.path.exists(os.path.join(self.dir, ".s.PGSQL.5432")):
                ready = subprocess.run([os.path.join(self.bindir, "pg_isready"), "-h", self.dir, "-U", "postgres"],
                                       capture_output=True)
                if ready.returncode == 0:
                    return
            time.sleep(0.1)
        raise RuntimeError("server did not start")

    def psql(self, script_path):
        return subprocess.run([os.path.join(self.bindir, "psql"), "-h", self.dir, "-U", "postgres", "-X", "-q",
                               "-At", "-v", "ON_ERROR_STOP=1", "-f", script_path, "postgres"],
                              capture_output=True, check=True).stdout.decode("utf-8")

    def stop(self):
        if self.proc is not None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def run_engine(engine, cases):
    lines = []
    for c in cases:
        for op in ("test", "replace"):
            lines.append(json.dumps({"op": op, "pattern": c["pattern"], "flags": c["flags"], "text": c["text"],
                                     "replacement": c["replacement"]}, ensure_ascii=False))
    done = subprocess.run([engine], input=("\n".join(lines) + "\n").encode("utf-8"), capture_output=True,
                          timeout=600)
    replies = [json.loads(l) for l in done.stdout.decode("utf-8").splitlines()]
    if len(replies) != len(lines):
        raise RuntimeError("engine gave %d replies for %d requests" % (len(replies), len(lines)))
    return [(replies[2 * i], replies[2 * i + 1]) for i in range(len(cases))]


def byte_to_char(text, offset):
    return len(text.encode("utf-8")[:offset].decode("utf-8"))


def compare(case, server, ours_test, ours_rep):
    text = case["text"]
    if "error" in server:
        msg = server["error"]
        prefix = "invalid regular expression: "
        for reply in (ours_test, ours_rep):
            if reply.get("status") != "error":
                return "server error %r, engine %s" % (msg, json.dumps(reply, ensure_ascii=False)[:300])
            ours = reply["message"]
            tail = ours.split(": ", 2)[-1] if ours.startswith("Spencer compile: Spencer ARE error ") else None
            if not msg.startswith(prefix) or tail != msg[len(prefix):]:
                return "error text: server %r, engine %r" % (msg, ours)
        return None
    for reply in (ours_test, ours_rep):
        if reply.get("status") == "error":
            return "engine error %r, server matched" % reply["message"]
    pos, caps = server["pos"], server["caps"]
    if len(pos) != len(caps):
        return "server lists disagree"
    all_matches = []
    for (p, t), cap in zip(pos, caps):
        start = p - 1
        all_matches.append({"start": start, "end": start + len(t), "text": t, "caps": cap})
    kept = []
    for m in all_matches:
        if kept and m["start"] == m["end"] and m["start"] == kept[-1]["end"]:
            continue
        kept.append(m)
    ours = ours_test["matches"]
    if len(ours) != len(kept):
        return "match count: server %s, engine %s" % (
            [(m["start"], m["text"], m["caps"]) for m in kept],
            [(byte_to_char(text, m["index"]), m["match"], m["captures"]) for m in ours])
    for k, (s, o) in enumerate(zip(kept, ours)):
        start = byte_to_char(text, o["index"])
        want_caps = s["caps"]
        got_caps = o["captures"] if o["captures"] else [o["match"]]
        if start != s["start"] or o["match"] != s["text"] or got_caps != want_caps:
            return "match %d: server %r, engine %r" % (k, (s["start"], s["text"], want_caps),
                                                       (start, o["match"], got_caps))
    ngroups = len(ours[0]["captures"]) if ours else None
    def groups_of(m):
        return m["caps"] if ngroups else []
    # The template model must reproduce the server's own replacement first.
    model = replace_all(pg_template(case["replacement"]), text,
                        [dict(m, groups=groups_of(m)) for m in all_matches], "&")
    if ours and model != server["rep"]:
        return "harness template model disagrees with the server: %r vs %r" % (model, server["rep"])
    want = replace_all(case["replacement"], text, [dict(m, groups=groups_of(m)) for m in kept], "0")
    if ours_rep.get("result") != want:
        return "replace: want %r, engine %r" % (want, ours_rep.get("result"))
    return None


def main():
    engine = sys.argv[1]
    bindir = sys.argv[2] if len(sys.argv) > 2 else "/usr/lib/postgresql/15/bin"
    if not os.path.exists(os.path.join(bindir, "initdb")):
        print("PostgreSQL server binaries not found in %s" % bindir)
        return 1
    cases = build_cases()
    started = time.time()
    ours = run_engine(engine, cases)
    engine_time = time.time() - started
    cluster = Cluster(bindir)
    try:
        cluster.start()
        script = os.path.join(cluster.dir, "cases.sql")
        with open(script, "w", encoding="utf-8") as f:
            f.write(PROBE)
            for i, c in enumerate(cases):
                f.write("SELECT %d || ' ' || probe(%s, %s, %s, %s);\n" % (
                    i, sql_literal(c["pattern"]), sql_literal(c["flags"]), sql_literal(c["text"]),
                    sql_literal(pg_template(c["replacement"]))))
        if cluster.as_root:
            os.chmod(script, 0o644)
        out = cluster.psql(script)
    finally:
        cluster.stop()
    server = {}
    for line in out.splitlines():
        if not line.strip():
            continue
        k, _, rest = line.partition(" ")
        server[int(k)] = json.loads(rest)
    failures = 0
    for i, c in enumerate(cases):
        problem = compare(c, server[i], ours[i][0], ours[i][1]) if i in server else "no server answer"
        if problem:
            failures += 1
            if failures <= 60:
                print("FAIL pattern=%r flags=%r text=%r repl=%r\n  %s" % (
                    c["pattern"][:80], c["flags"], c["text"], c["replacement"], problem))
    print("%d cases, %d failed (engine %.1fs, total %.1fs)" % (len(cases), failures, engine_time,
                                                              time.time() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
