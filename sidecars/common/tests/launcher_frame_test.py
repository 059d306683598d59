"""The interpreter launchers' frame: candidate search, messages, exit
statuses, argument passing, PYTHONHOME and the Perl library options.

Usage: launcher_frame_test.py TRIPLE PYTHON_LAUNCHER PERL_LAUNCHER PHP_LAUNCHER

Each case lays out a throw-away installation: a copy of the launcher in
<root>/app/bin (so its folder D is that one), stand-in interpreters that
write what they received to a file, and the files the case needs.
"""
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

TRIPLE = sys.argv[1]
LAUNCHERS = {"python": sys.argv[2], "perl": sys.argv[3], "php": sys.argv[4]}

STAND_IN = """#!/bin/sh
printf '%s\\0' "$0" "$@" > "$REPORT.argv"
if [ "${PYTHONHOME+set}" = set ]; then printf '%s' "$PYTHONHOME" > "$REPORT.home"; fi
printf '%s' "${MALLOC_MMAP_THRESHOLD_-unset}" > "$REPORT.malloc"
: > "$REPORT"
case "$MODE" in
  exit42) exit 42 ;;
  signal) kill -TERM $$ ;;
  sleep) echo $$ > "$REPORT.pid"; exec sleep 30 ;;
esac
exit 0
"""

failures = []


def check(name, condition, detail=""):
    if not condition:
        failures.append(name)
        print("FAIL %s %s" % (name, detail))


class Layout:
    def __init__(self, language):
        self.root = tempfile.mkdtemp(prefix="tb-launcher-")
        self.d = os.path.join(self.root, "app", "bin")
        os.makedirs(self.d)
        self.name = "tavelbrook-%s-engine" % language
        self.launcher = os.path.join(self.d, self.name)
        shutil.copy(LAUNCHERS[language], self.launcher)
        self.report = os.path.join(self.root, "report.json")

    def path(self, relative):
        return os.path.normpath(os.path.join(self.d, relative))

    def interpreter(self, relative, executable=True):
        p = self.path(relative)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w") as f:
            f.write(STAND_IN)
        os.chmod(p, 0o755 if executable else 0o644)
        return p

    def file(self, relative):
        p = self.path(relative)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        open(p, "w").close()
        return p

    def run(self, args=(), mode="", env=None):
        environment = dict(os.environ, REPORT=self.report, MODE=mode)
        environment.pop("PYTHONHOME", None)
        environment.pop("MALLOC_MMAP_THRESHOLD_", None)
        environment.update(env or {})
        for suffix in ("", ".argv", ".home", ".malloc"):
            if os.path.exists(self.report + suffix):
                os.remove(self.report + suffix)
        done = subprocess.run([self.launcher, *args], capture_output=True, env=environment, timeout=30)
        got = None
        if os.path.exists(self.report):
            with open(self.report + ".argv", "rb") as f:
                argv = [a.decode() for a in f.read().split(b"\0")[:-1]]
            home = None
            if os.path.exists(self.report + ".home"):
                with open(self.report + ".home") as f:
                    home = f.read()
            with open(self.report + ".malloc") as f:
                malloc = f.read()
            got = {"argv": argv, "pythonhome": home, "malloc": malloc}
        return done.returncode, done.stderr.decode("utf-8", "replace"), got

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def python_cases():
    layout = Layout("python")
    status, err, _ = layout.run()
    check("python: no interpreter", status == 127 and err ==
          "tavelbrook-python-engine: no bundled or system Python 3 interpreter found\n", (status, err))

    layout.interpreter("vendor/%s/bin/python3" % TRIPLE, executable=False)
    status, err, _ = layout.run()
    check("python: an interpreter without an execute bit does not count", status == 127, (status, err))

    first = layout.interpreter("vendor/%s/bin/python3" % TRIPLE)
    status, err, _ = layout.run()
    check("python: interpreter but no script", status == 127 and err ==
          "tavelbrook-python-engine: tavelbrook_python_engine.py not found\n", (status, err))

    # The script from the development layout two folders up.
    script = layout.file("../../sidecars/python/tavelbrook_python_engine.py")
    status, err, got = layout.run(["", "a b"])
    check("python: interpreter status, arguments kept (empty ones too), no PYTHONHOME",
          status == 0 and got["argv"] == [first, script_text(layout, "../../sidecars/python"), "", "a b"]
          and got["pythonhome"] is None, (status, err, got))

    status, _, _ = layout.run(mode="exit42")
    check("python: the interpreter's own status", status == 42, status)
    status, _, _ = layout.run(mode="signal")
    check("python: ended by a signal gives 1", status == 1, status)

    status, _, got = layout.run(env={"PYTHONHOME": "/kept"})
    check("python: the launcher's PYTHONHOME passes unchanged without lib", got["pythonhome"] == "/kept", got)

    status, _, got = layout.run()
    check("python: big blocks stay in the interpreter's heap between requests", got["malloc"] == "33554432", got)
    status, _, got = layout.run(env={"MALLOC_MMAP_THRESHOLD_": "4096"})
    check("python: a malloc threshold the user set is left alone", got["malloc"] == "4096", got)

    os.makedirs(layout.path("vendor/%s/lib" % TRIPLE))
    status, _, got = layout.run(env={"PYTHONHOME": "/replaced"})
    check("python: PYTHONHOME is the platform folder when lib stands beside bin",
          got["pythonhome"] == os.path.join(layout.d, "vendor", TRIPLE), got)
    layout.close()

    # Interpreter found as candidate 5 with lib: PYTHONHOME keeps the ".." text.
    layout = Layout("python")
    layout.interpreter("../Resources/sidecars/python/vendor/%s/bin/python3" % TRIPLE)
    os.makedirs(layout.path("../Resources/sidecars/python/vendor/%s/lib" % TRIPLE))
    layout.file("../../sidecars/python/tavelbrook_python_engine.py")
    status, err, got = layout.run()
    check("python: candidate 5 gives PYTHONHOME with its .. segment",
          got and got["pythonhome"] == layout.d + "/../Resources/sidecars/python/vendor/" + TRIPLE,
          (status, err, got))
    layout.close()


def script_text(layout, folder):
    return layout.d + "/" + folder + "/" + {
        "python": "tavelbrook_python_engine.py", "perl": "tavelbrook_perl_engine.pl",
        "php": "tavelbrook_php_engine.php"}[layout.name.split("-")[1]]


def perl_cases():
    layout = Layout("perl")
    status, err, _ = layout.run()
    check("perl: no interpreter", status == 127 and err ==
          "tavelbrook-perl-engine: no bundled microperl interpreter found "
          "(tavelbrook-perl-interpreter not present alongside the launcher)\n", (status, err))

    plain = layout.interpreter("tavelbrook-perl-interpreter")
    layout.interpreter("tavelbrook-perl-interpreter-" + TRIPLE)
    status, err, _ = layout.run()
    check("perl: no script, and no warning about the library", status == 127 and err ==
          "tavelbrook-perl-engine: tavelbrook_perl_engine.pl not found\n", (status, err))

    script = layout.file("tavelbrook_perl_engine.pl")
    status, err, got = layout.run()
    check("perl: without a library folder, a warning and no options",
          status == 0 and err == "tavelbrook-perl-engine: WARN: perl lib dir not found; bundled .pm modules unavailable\n"
          and got["argv"] == [plain, script], (status, err, got))

    layout.file("../Resources/sidecars/perl/lib/strict.pm")
    status, err, got = layout.run()
    lib = layout.d + "/../Resources/sidecars/perl/lib"
    check("perl: the plain interpreter name wins and both -I options come first",
          got["argv"] == [plain, "-I" + lib + "/ext_re", "-I" + lib, script] and err == "", (err, got))
    layout.close()

    layout = Layout("perl")
    layout.interpreter("tavelbrook-perl-interpreter")
    layout.file("tavelbrook_perl_engine.pl")
    os.makedirs(layout.path("../Resources/resources/sidecars/perl/lib"))
    os.symlink("/nonexistent", layout.path("../Resources/resources/sidecars/perl/lib/strict.pm"))
    os.makedirs(layout.path("../Resources/_up_/sidecars/perl/lib/strict.pm"))
    status, err, got = layout.run()
    lib = layout.d + "/../Resources/_up_/sidecars/perl/lib"
    check("perl: a dangling strict.pm does not count, a strict.pm folder does",
          got and got["argv"][1:3] == ["-I" + lib + "/ext_re", "-I" + lib], (err, got))
    layout.close()


def php_cases():
    layout = Layout("php")
    status, err, _ = layout.run()
    check("php: no interpreter names the platform", status == 127 and err ==
          "tavelbrook-php-engine: no bundled PHP interpreter found (tried candidates for %s)\n" % TRIPLE,
          (status, err))

    layout.interpreter("../Resources/_up_/sidecars/php/vendor/%s/php" % TRIPLE)
    up = layout.d + "/../Resources/_up_/sidecars/php/vendor/%s/php" % TRIPLE
    layout.interpreter("../Resources/resources/sidecars/php/vendor/%s/php" % TRIPLE)
    layout.file("tavelbrook_php_engine.php")
    layout.file("../Resources/sidecars/php/tavelbrook_php_engine.php")
    status, err, _ = layout.run()
    check("php: a script beside the launcher or without _up_/resources is not found", status == 127 and err ==
          "tavelbrook-php-engine: tavelbrook_php_engine.php not found\n", (status, err))

    layout.file("../Resources/_up_/sidecars/php/tavelbrook_php_engine.php")
    layout.file("../Resources/resources/sidecars/php/tavelbrook_php_engine.php")
    status, err, got = layout.run()
    check("php: the _up_ variants win", got and got["argv"] == [
        up, layout.d + "/../Resources/_up_/sidecars/php/tavelbrook_php_engine.php"], (status, err, got))
    layout.close()


def spawn_failure_and_orphans():
    layout = Layout("php")
    bad = layout.path("tavelbrook-php-interpreter")
    with open(bad, "wb") as f:
        f.write(b"\x00\x01not a program")
    os.chmod(bad, 0o755)
    layout.file("../../sidecars/php/tavelbrook_php_engine.php")
    status, err, _ = layout.run()
    check("spawn failure: 127 with the system's text and number", status == 127 and err ==
          "tavelbrook-php-engine: spawn %s: Exec format error (os error 8)\n" % bad, (status, err))
    os.remove(bad)

    # A launcher killed by the host takes its interpreter with it.
    layout.interpreter("tavelbrook-php-interpreter")
    environment = dict(os.environ, REPORT=layout.report, MODE="sleep")
    proc = subprocess.Popen([layout.launcher], env=environment, stdin=subprocess.PIPE)
    pid_file = layout.report + ".pid"
    for _ in range(100):
        if os.path.exists(pid_file) and os.path.getsize(pid_file):
            break
        time.sleep(0.05)
    child = int(open(pid_file).read())
    proc.send_signal(signal.SIGKILL)
    proc.wait()
    gone = False
    for _ in range(100):
        try:
            os.kill(child, 0)
            with open("/proc/%d/stat" % child) as f:
                if f.read().split()[2] == "Z":
                    gone = True
                    break
        except (ProcessLookupError, FileNotFoundError):
            gone = True
            break
        time.sleep(0.05)
    check("an interpreter does not outlive its killed launcher", gone, child)
    layout.close()


python_cases()
perl_cases()
php_cases()
spawn_failure_and_orphans()
print("%d failed" % len(failures) if failures else "launcher frame: all cases passed")
sys.exit(1 if failures else 0)
