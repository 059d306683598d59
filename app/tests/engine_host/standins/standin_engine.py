#!/usr/bin/python3
"""A stand-in engine program for the host's tests.

It answers the line protocol and misbehaves on request: the pattern of each
request names what it does. By default it echoes the request's text as the
one match, with its own process id as the index, so tests can tell which
process answered. Run with --never-read it never reads its input at all.
"""
import json
import os
import sys
import time

out = sys.stdout.buffer
err = sys.stderr.buffer


def reply(obj):
    out.write(json.dumps(obj, ensure_ascii=False).encode() + b"\n")
    out.flush()


def echo(req):
    if req.get("op") == "replace":
        reply({"status": "ok_replace", "result": req.get("text", ""), "replacements": [[0, 1, "x"]]})
    else:
        reply({"status": "ok", "matches": [
            {"match": req.get("text", ""), "index": os.getpid(),
             "groups": {"flags": req.get("flags", "")}, "captures": [req.get("flavor"), None]}]})


def stderr_lines(lines):
    for line in lines:
        err.write(line)
    err.flush()


def hang():
    time.sleep(3600)


def main():
    if sys.argv[1:] == ["--never-read"]:
        hang()
        return
    while True:
        line = sys.stdin.buffer.readline()
        if not line:
            return
        req = json.loads(line)
        mode = req.get("pattern")
        if mode == "hang":
            stderr_lines([b"stand-in hanging\n"])
            hang()
        elif mode == "crash":
            stderr_lines([b"stand-in crashing\n"])
            time.sleep(0.3)
            sys.exit(3)
        elif mode == "garbage":
            out.write(b"garbage\n")
            out.flush()
        elif mode == "badutf8":
            out.write(b"\xff\xfe\n")
            out.flush()
        elif mode == "error":
            reply({"status": "error", "message": "stand-in refuses: " + req.get("text", "")})
        elif mode == "wrongvariant":
            if req.get("op") == "replace":
                reply({"status": "ok", "matches": []})
            else:
                reply({"status": "ok_replace", "result": ""})
        elif mode == "stderr40":
            stderr_lines([b"line %d\n" % i for i in range(1, 41)])
            hang()
        elif mode == "blankstderr":
            stderr_lines([b"  \n", b"\n", b"\t\n"])
            hang()
        elif mode == "badstderr":
            # A line that is not UTF-8, then far more than a pipe holds.
            stderr_lines([b"before\n", b"\xff bad\n"] + [b"x" * 1023 + b"\n"] * 256)
            echo(req)
        elif mode == "nolf":
            out.write(b'{"status":"error","message":"last words"}')
            out.flush()
            return
        elif mode == "late":
            time.sleep(1.5)
            reply({"status": "ok", "matches": [{"match": "late", "index": os.getpid()}]})
        elif mode == "fds":
            pipes = 0
            for fd in os.listdir("/proc/self/fd"):
                try:
                    if int(fd) > 2 and os.readlink("/proc/self/fd/" + fd).startswith("pipe:"):
                        pipes += 1
                except OSError:
                    pass  # the descriptor listdir itself used
            reply({"status": "ok", "matches": [{"match": str(pipes), "index": os.getpid()}]})
        else:
            echo(req)


main()
