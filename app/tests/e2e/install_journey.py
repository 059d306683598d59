"""The program as a user installs it: into a prefix, as a Debian package,
with its icon, favicons and monospace face, and as the handler of
tavelbrook: links.

Each suite runs on its own X display and D-Bus session, so the installed
program (a single instance on its bus) meets no other copy of itself.
Exit status 77 means skipped.

usage: install_journey.py --build DIR --suite prefix|deb|look
"""
import argparse
import contextlib
import glob
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import FAILURES, SKIP, Env, check, command, wait_loaded  # noqa: E402
from webdriver import Session  # noqa: E402
from xinput import PrivateDisplay, poll  # noqa: E402

APP_ID = "com.tavelbrook.app"
# Engines whose programs or scripts live in different corners of the
# installed layout: beside the program, a vendor folder, Resources/.
ENGINE_PROBES = [
    ("go", "authentic-go"), ("python", "authentic-python"), ("perl", "authentic-perl"),
    ("php", "authentic-php"), ("java", "authentic-java"), ("csharp", "authentic-csharp"),
    ("ruby", "authentic-ruby"),
]


def wait_for(what, probe, timeout=90):
    """Polls until probe() gives a true value; returns it, or None on time-out."""
    value = poll(probe, timeout, 0.2)
    if not value:
        print(f"note: gave up waiting for {what}")
    return value or None


def run(cmd, env=None, check_rc=True, **kw):
    done = subprocess.run(cmd, env=env, capture_output=True, text=True, **kw)
    if check_rc and done.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)} exited {done.returncode}: {done.stdout}{done.stderr}")
    return done


def apt_get(*args, check_rc=True):
    """apt-get without questions. Another package manager (a system update on
    a fresh machine) may hold dpkg's lock for a while: wait for it rather
    than fail."""
    return run(["apt-get", "-o", "DPkg::Lock::Timeout=600", "-y", "-qq", *args],
               env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"}, check_rc=check_rc)


class Desktop(Env):
    """A private X display, D-Bus session and XDG folders, with none of the
    switches that keep a test program off the desktop's scheme handling."""

    def __init__(self):
        super().__init__()
        self.env = self.vars
        self.env["XDG_CURRENT_DESKTOP"] = "X-Generic"
        for var in ("TAVELBROOK_SKIP_SCHEME_REGISTRATION", "TAVELBROOK_TEST_HOOKS", "DE"):
            self.env.pop(var, None)
        self.procs = []
        self.display = PrivateDisplay()
        self.vars = self.env = self.display.env(self.vars)
        self.procs.append(self.private_bus())

    def close(self):
        for p in reversed(self.procs):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        self.display.close()
        self.cleanup()


def programs_running(exe):
    """Process ids of the program started from exe."""
    found = []
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                if os.readlink(f"/proc/{pid}/exe") == exe:
                    found.append(int(pid))
            except OSError:
                pass
    return found


def stored_test_text(desktop):
    for path in glob.glob(os.path.join(desktop.env["XDG_DATA_HOME"], "**", "settings.json"), recursive=True):
        try:
            with open(path, encoding="utf-8") as f:
                value = json.load(f).get("tb-test-text")
        except (OSError, ValueError):
            continue
        if value is not None:
            return json.loads(value) if isinstance(value, str) and value.startswith('"') else value
    return None


def check_engines(s):
    for flavor, note in ENGINE_PROBES:
        reply = command(s, "test_regex", {"pattern": "b+", "text": "abbc", "flags": "", "flavor": flavor})
        text = json.dumps(reply)
        check(f"the installed program's {flavor} engine answers", note in text and '"bb"' in text, text[:300])


# ---------------------------------------------------------------- suites

@contextlib.contextmanager
def install_manifest_kept(build):
    """Installing, and packaging, write the build's install manifest, which
    the uninstall target reads: a person's own install must stay undoable
    after the tests, so the manifest is put back as it was."""
    manifest = os.path.join(build, "install_manifest.txt")
    try:
        with open(manifest, "rb") as f:
            kept = f.read()
    except FileNotFoundError:
        kept = None
    try:
        yield
    finally:
        if kept is None:
            with contextlib.suppress(FileNotFoundError):
                os.remove(manifest)
        else:
            with open(manifest, "wb") as f:
                f.write(kept)


def suite_prefix(build, desktop):
    with install_manifest_kept(build):
        return install_in_prefix(build, desktop)


def install_in_prefix(build, desktop):
    prefix = os.path.join(desktop.root, "prefix")
    run(["cmake", "--install", build, "--prefix", prefix])
    exe = os.path.join(prefix, "lib", "tavelbrook", "bin", "tavelbrook")
    link = os.path.join(prefix, "bin", "tavelbrook")
    entry = os.path.join(prefix, "share", "applications", f"{APP_ID}.desktop")
    check("the program is installed with a link in PREFIX/bin",
          os.path.islink(link) and os.path.realpath(link) == exe and os.access(exe, os.X_OK), link)
    for name in ("tavelbrook-go-engine", "tavelbrook-java-engine.jar", "TavelBrook.CSharpEngine.exe",
                 "tavelbrook_perl_engine.pl", "vendor/x86_64-linux-gnu/tavelbrook_python_engine.py"):
        check(f"{name} is installed beside the program", os.path.exists(os.path.join(os.path.dirname(exe), name)))
    check("the speech-model folder is installed, empty",
          os.listdir(os.path.join(prefix, "lib", "tavelbrook", "Resources", "resources", "whisper")) == [])
    with open(entry, encoding="utf-8") as f:
        text = f.read()
    check("the desktop entry handles the tavelbrook: scheme and starts the installed program",
          "MimeType=x-scheme-handler/tavelbrook;" in text and f"Exec={link} %u" in text, text)
    if shutil.which("desktop-file-validate"):
        v = run(["desktop-file-validate", entry], check_rc=False)
        check("the desktop entry is valid", v.returncode == 0 and not v.stdout.strip(), v.stdout + v.stderr)
    for size in (16, 32, 48, 128, 256, 512):
        check(f"the {size} px icon is in the hicolor theme",
              os.path.isfile(os.path.join(prefix, "share", "icons", "hicolor", f"{size}x{size}", "apps", f"{APP_ID}.png")))
    check("the scalable icon is in the hicolor theme",
          os.path.isfile(os.path.join(prefix, "share", "icons", "hicolor", "scalable", "apps", f"{APP_ID}.svg")))
    metainfo = os.path.join(prefix, "share", "metainfo", f"{APP_ID}.metainfo.xml")
    if shutil.which("appstreamcli"):
        v = run(["appstreamcli", "validate", "--no-net", "--explain", metainfo], check_rc=False)
        check("the AppStream data validates", v.returncode == 0, v.stdout + v.stderr)

    # The installed program finds its engines from where it is installed.
    env = dict(desktop.env)
    env["TAVELBROOK_TEST_HOOKS"] = "1"
    s = Session(exe, env)
    try:
        wait_loaded(s)
        check_engines(s)
    finally:
        s.close()

    # Links from the desktop reach the installed program.
    env = dict(desktop.env)
    env["XDG_DATA_DIRS"] = os.path.join(prefix, "share") + ":/usr/share"
    opener = shutil.which("xdg-open") or shutil.which("gio")
    if not opener:
        print("SKIP: neither xdg-open nor gio is installed")
        return SKIP
    handler = run(["xdg-mime", "query", "default", "x-scheme-handler/tavelbrook"], env=env, check_rc=False)
    check("the desktop names the installed entry as the tavelbrook: handler",
          handler.stdout.strip() == f"{APP_ID}.desktop", handler.stdout + handler.stderr)

    def open_link(text):
        cmd = [opener, text] if opener.endswith("xdg-open") else [opener, "open", text]
        subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    open_link("tavelbrook://open?pattern=a%2Bb&flavor=python&testText=first+link")
    started = wait_for("the program to start from the link", lambda: programs_running(exe))
    check("opening a link starts the installed program", started, exe)
    got = wait_for("the first link's text", lambda: stored_test_text(desktop) == "first link" or None, 120)
    check("the page of the started program received the link", got, stored_test_text(desktop))

    open_link("tavelbrook://open?pattern=c%2Bd&testText=second+link")
    got = wait_for("the second link's text", lambda: stored_test_text(desktop) == "second link" or None, 120)
    check("a second link reaches the running program", got, stored_test_text(desktop))
    running = programs_running(exe)
    check("the second link started no second program", running == started, (started, running))
    for pid in running:
        os.kill(pid, 15)
    wait_for("the program to end", lambda: not programs_running(exe), 30)

    run(["cmake", "--build", build, "--target", "uninstall"])
    check("uninstalling removes the program and its desktop entry",
          not os.path.exists(exe) and not os.path.lexists(link) and not os.path.exists(entry)
          and not os.path.exists(os.path.join(prefix, "lib", "tavelbrook")))
    handler = run(["xdg-mime", "query", "default", "x-scheme-handler/tavelbrook"], env=env, check_rc=False)
    check("uninstalling removes the scheme registration", handler.stdout.strip() == "", handler.stdout)
    return 0


def suite_deb(build, desktop):
    if os.geteuid() != 0 or not shutil.which("dpkg") or not shutil.which("apt-get"):
        print("SKIP: installing a package needs root and dpkg")
        return SKIP
    status = run(["dpkg-query", "--show", "--showformat=${Status}", "tavel-brook"], check_rc=False).stdout
    if "installed" in status.split():
        # The suite installs the package it builds and then removes it.
        print("SKIP: tavel-brook is installed on this machine; the suite would replace and then remove it")
        return SKIP
    out = os.path.join(desktop.root, "deb")
    with install_manifest_kept(build):
        run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out], cwd=build)
    debs = glob.glob(os.path.join(out, "*.deb"))
    check("cpack makes one Debian package", len(debs) == 1, debs)
    info = run(["dpkg-deb", "--field", debs[0], "Package", "Version", "Depends"]).stdout
    fields = dict(line.split(": ", 1) for line in info.strip().splitlines())
    depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
    check("the package is tavel-brook 0.0.26", fields["Package"] == "tavel-brook" and fields["Version"] == "0.0.26",
          fields)
    for needed in ("libgtk-3-0", "libwebkit2gtk-4.1-0", "libc6", "perl", "python3", "php-cli", "mono-runtime"):
        check(f"the package depends on {needed}", needed in depends, fields["Depends"])
    check("the package depends on no build-time package",
          not any(d.endswith("-dev") or d in ("cmake", "npm", "nodejs") for d in depends), fields["Depends"])

    installed = False
    try:
        apt_get("install", "--no-install-recommends", debs[0])
        installed = True
        check("the package installs the program under /usr", os.path.islink("/usr/bin/tavelbrook")
              and os.path.isfile(f"/usr/share/applications/{APP_ID}.desktop"))
        env = dict(desktop.env)
        env["TAVELBROOK_TEST_HOOKS"] = "1"
        s = Session("/usr/bin/tavelbrook", env)
        try:
            state = wait_loaded(s)
            check("the installed program shows its window with the interface", state[2], state)
            check_engines(s)
        finally:
            s.close()
    finally:
        if installed:
            apt_get("purge", "tavel-brook", check_rc=False)
    check("removing the package removes the program", not os.path.lexists("/usr/bin/tavelbrook")
          and not os.path.exists("/usr/lib/tavelbrook"))
    return 0


def window_icon(display_env):
    """The _NET_WM_ICON of the program's top-level window, as integers."""
    tree = run(["xwininfo", "-root", "-tree"], env=display_env).stdout
    for line in tree.splitlines():
        if '("tavelbrook" "Tavelbrook")' in line:
            win = line.split()[0]
            prop = run(["xprop", "-id", win, "-f", "_NET_WM_ICON", "32c", " = $0+", "_NET_WM_ICON"],
                       env=display_env, check_rc=False).stdout
            if " = " in prop:
                return [int(x) for x in prop.split(" = ", 1)[1].replace(",", " ").split()]
    return None


def suite_look(build, desktop):
    binary = os.path.join(build, "bin", "tavelbrook")
    env = dict(desktop.env)
    env["TAVELBROOK_TEST_HOOKS"] = "1"
    env["TAVELBROOK_SKIP_SCHEME_REGISTRATION"] = "1"
    s = Session(binary, env)
    try:
        wait_loaded(s)
        icon = wait_for("the window icon", lambda: window_icon(env), 30)
        check("the window carries a 32 x 32 icon", icon and icon[0] == 32 and icon[1] == 32, (icon or [])[:2])
        raw = subprocess.run(["convert", os.path.join(build, "icons", "hicolor", "32x32", "apps", f"{APP_ID}.png"),
                              "-depth", "8", "rgba:-"], capture_output=True).stdout
        argb = [(raw[i + 3] << 24) | (raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2] for i in range(0, len(raw), 4)]
        check("the window icon is the application icon", icon is not None and icon[2:2 + 1024] == argb,
              "pixels differ")

        icons = s.execute_async("""
const done = arguments[arguments.length - 1];
Promise.all(['/favicon.png', '/favicon-32.png', '/apple-touch-icon.png', '/favicon.svg'].map(async (p) => {
  const r = await fetch(p);
  const type = r.headers.get('content-type');
  const img = await createImageBitmap(await r.blob()).catch(() => null);
  return [p, r.status, type, img ? img.width : 0];
})).then(done, e => done(String(e)));""")
        want = {"/favicon.png": 64, "/favicon-32.png": 32, "/apple-touch-icon.png": 180}
        for path, status, ctype, width in icons:
            if path.endswith(".svg"):
                check("the page serves /favicon.svg", status == 200 and ctype.startswith("image/svg+xml"), ctype)
            else:
                check(f"the page serves {path} at {want[path]} px", status == 200 and width == want[path],
                      (status, ctype, width))
        linked = s.execute("return [...document.querySelectorAll('link[rel~=icon]')].map(l => l.getAttribute('href'))")
        check("the page names its icons", "/favicon.svg" in linked and "/favicon.png" in linked, linked)

        fonts = s.execute_async("""
const done = arguments[arguments.length - 1];
Promise.all(['400', '700'].map(w => document.fonts.load(w + ' 16px "JetBrains Mono"', 'a+b')
  .then(faces => faces.filter(f => f.status === 'loaded').length))).then(async counts => {
  const field = document.querySelector("[placeholder='Type or build a regex...']");
  const family = field ? getComputedStyle(field).fontFamily : '';
  const urls = [...document.styleSheets].flatMap(sheet => [...sheet.cssRules])
    .filter(rule => rule instanceof CSSFontFaceRule)
    .flatMap(rule => [...rule.style.getPropertyValue('src').matchAll(/url\\("?([^")]+)"?\\)/g)].map(m => m[1]));
  const files = await Promise.all(urls.map(async u => {
    const r = await fetch(u);
    return [new URL(u, location.href).href, r.status, r.headers.get('content-type')];
  }));
  done({counts, family, files});
}, e => done(String(e)));""")
        check("the bundled monospace face loads at weights 400 and 700",
              isinstance(fonts, dict) and fonts["counts"] == [1, 1], fonts)
        check("the pattern field is set in the bundled face",
              isinstance(fonts, dict) and fonts["family"].lstrip("\"'").startswith("JetBrains Mono"), fonts)
        check("the face's woff2 and woff files at both weights come from the program's own assets",
              isinstance(fonts, dict) and len(fonts["files"]) == 4
              and all(url.startswith("tb-app://app/assets/") and status == 200 and ctype.startswith("font/woff")
                      for url, status, ctype in fonts["files"]), fonts)
        shot = os.path.join(build, "e2e-look.png")
        if shutil.which("import"):
            run(["import", "-window", "root", shot], env=env, check_rc=False)
            print(f"note: screenshot of the window in {shot}")
    finally:
        s.close()
    return 0


SUITES = {"prefix": suite_prefix, "deb": suite_deb, "look": suite_look}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--suite", required=True, choices=sorted(SUITES))
    a = ap.parse_args()
    for tool in ("Xvfb", "dbus-daemon", "WebKitWebDriver", "xwininfo", "xprop"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed")
            return SKIP
    desktop = Desktop()
    try:
        status = SUITES[a.suite](os.path.abspath(a.build), desktop)
    finally:
        desktop.close()
    if status == SKIP:
        return SKIP
    print(f"{len(FAILURES)} failure(s)" if FAILURES else "all passed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
