"""Processes of the script runners: the Dart program file (private, unique,
removed at the end, never left behind by a killed runner), an interpreter
that ends with its killed runner, and a closed reader of the replies.

Usage: script_runner_processes_test.py DART_ENGINE R_ENGINE
"""
import glob
import os
import signal
import stat
import subprocess
import sys
import tempfile
import time

dart_engine, r_engine = sys.argv[1], sys.argv[2]
failures = []


def check(name, ok, detail=""):
    if not ok:
        failures.append(name)
        print("FAIL", name, detail)


work = tempfile.mkdtemp(prefix="tb-runner-")
stand_in = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "dart", "tests", "stand_in_dart.py")
env = dict(os.environ, TMPDIR=work, TAVELBROOK_DART_BIN=stand_in)
folder = os.path.join(work, "tavelbrook-dart-%d" % os.getuid())


def program_files():
    return sorted(glob.glob(os.path.join(folder, "engine-*.dart")))


def start_dart():
    return subprocess.Popen([dart_engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=env)


def wait_for(condition):
    for _ in range(400):
        if condition():
            return True
        time.sleep(0.05)
    return False


# Two runners at once get two different private files; both go at the end.
a = start_dart()
b = start_dart()
check("two program files with unique names", wait_for(lambda: len(program_files()) == 2), program_files())
check("the folder is private", stat.S_IMODE(os.lstat(folder).st_mode) == 0o700)
for f in program_files():
    mode = stat.S_IMODE(os.lstat(f).st_mode)
    check("program file is private", mode == 0o600 and stat.S_ISREG(os.lstat(f).st_mode), oct(mode))
    check("program file holds the Dart program", "RegExp(" in open(f).read())
a.communicate(b"", timeout=10)
b.communicate(b"", timeout=10)
check("program files removed at the end", program_files() == [])

# Killed by the host: SIGKILL leaves the file to the next runner, which
# removes it at its start; SIGTERM removes it at once, with a Dart run still
# going.
killed = start_dart()
wait_for(lambda: len(program_files()) == 1)
left = program_files()
killed.kill()
killed.wait()
check("a killed runner's file is still there", program_files() == left)
following = start_dart()
check("the next runner removes the killed one's file",
      wait_for(lambda: len(program_files()) == 1 and program_files() != left), (left, program_files()))
following.stdin.write(b'{"op":"test","pattern":"__sleep__","text":"x"}\n')
following.stdin.flush()
children = "/proc/%d/task/%d/children" % (following.pid, following.pid)
check("a Dart run is going", wait_for(lambda: open(children).read().strip() != ""))
following.terminate()
following.wait(timeout=10)
check("a runner ended by SIGTERM removes its file", program_files() == [], program_files())

# A folder of that name that is not private is never used.
shared = tempfile.mkdtemp(prefix="tb-runner-shared-")
os.chmod(shared, 0o755)
os.mkdir(os.path.join(shared, "tavelbrook-dart-%d" % os.getuid()), 0o755)
os.chmod(os.path.join(shared, "tavelbrook-dart-%d" % os.getuid()), 0o755)
done = subprocess.run([dart_engine], input=b"", capture_output=True, env=dict(os.environ, TMPDIR=shared))
check("a folder open to others is refused", done.returncode == 0 and done.stderr.decode().startswith(
    "tavelbrook-dart-engine: failed to write Dart script: Operation not permitted (os error 1)"), done.stderr)

# A temporary folder that cannot be written: the program says so and ends.
locked = os.path.join(work, "missing-folder")
done = subprocess.run([dart_engine], input=b"", capture_output=True, env=dict(os.environ, TMPDIR=locked))
check("unwritable temporary folder", done.returncode == 0 and done.stderr.decode().startswith(
    "tavelbrook-dart-engine: failed to write Dart script: No such file or directory (os error 2)"), done.stderr)

# An interpreter still running when its runner is killed ends with it.
slow = os.path.join(work, "Rscript")
pid_file = os.path.join(work, "child.pid")
with open(slow, "w") as f:
    f.write("#!/bin/sh\necho $$ > %s\nexec sleep 60\n" % pid_file)
os.chmod(slow, 0o755)
runner = subprocess.Popen([r_engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          env=dict(os.environ, TAVELBROOK_R_BIN=slow))
runner.stdin.write(b'{"op":"test","pattern":"a","flags":"","text":"a"}\n')
runner.stdin.flush()
for _ in range(100):
    if os.path.exists(pid_file) and os.path.getsize(pid_file):
        break
    time.sleep(0.05)
child = int(open(pid_file).read())
runner.send_signal(signal.SIGKILL)
runner.wait()
gone = False
for _ in range(100):
    try:
        os.kill(child, 0)
        if open("/proc/%d/stat" % child).read().split()[2] == "Z":
            gone = True
            break
    except (ProcessLookupError, FileNotFoundError):
        gone = True
        break
    time.sleep(0.05)
check("the interpreter ends with its killed runner", gone)

# A reader that went away: the write fails, one line on stderr, status 0.
r, w = os.pipe()
os.close(r)
done = subprocess.run([dart_engine], input=b'{"op":"test","text":""}\n', stdout=w, stderr=subprocess.PIPE, env=env)
os.close(w)
check("closed reader", done.returncode == 0 and done.stderr.decode().startswith(
    "tavelbrook-dart-engine: write: Broken pipe (os error 32)"), (done.returncode, done.stderr))

print("%d failed" % len(failures) if failures else "script runner processes: all cases passed")
sys.exit(1 if failures else 0)
