"""SIGTERM ends the Ruby engine quietly and at once, even in the middle of a
match that would run for ages: no "[BUG]" report from the Ruby VM, no abort.

Usage: sigterm_test.py ENGINE
"""
import json
import os
import signal
import subprocess
import sys
import time

engine = sys.argv[1]
# Onigmo tries every way of splitting the a's before it gives up.
request = {"op": "test", "pattern": "^(a|aa|a?a)+$", "flags": "", "text": "a" * 60 + "!"}


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
start_ticks = cpu_ticks(proc.pid)
proc.stdin.write(json.dumps(request).encode() + b"\n")
proc.stdin.flush()
# The engine is inside the match once it has spent a good half second of
# CPU time on it with no reply; however loaded the machine, that takes no
# fixed wait.
deadline = time.monotonic() + 120
while cpu_ticks(proc.pid) - start_ticks < os.sysconf("SC_CLK_TCK") // 2:
    if proc.poll() is not None or time.monotonic() > deadline:
        print("FAIL the engine did not stay in the match: status", proc.poll())
        sys.exit(1)
    time.sleep(0.02)
proc.send_signal(signal.SIGTERM)
try:
    _, err = proc.communicate(timeout=30)
except subprocess.TimeoutExpired:
    proc.kill()
    print("FAIL SIGTERM did not end the engine")
    sys.exit(1)
failures = []
if proc.returncode != -signal.SIGTERM:
    failures.append("ended by SIGTERM, not status %r" % proc.returncode)
if err:
    failures.append("nothing on standard error, not %r" % err[:300])
for f in failures:
    print("FAIL", f)
print("%d failed" % len(failures) if failures else "SIGTERM ends the Ruby engine quietly")
sys.exit(1 if failures else 0)
