"""End-to-end tests of the desktop program under the test run's X display.

Each suite starts WebKitWebDriver, which starts `tavelbrook --automation`
with throw-away XDG folders and the test hooks on, and talks to the page and
the command bridge as the interface does. Exit status 77 means skipped.

usage: run_e2e.py --binary PATH --suite NAME
"""
import argparse
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webdriver import Session, WebDriverError  # noqa: E402
from xinput import poll  # noqa: E402

SKIP = 77
FAILURES = []

# The page's side of a raw call through the bridge: `post(text)` gives the
# program's answer text, which comes as the message of the promise's
# rejection; any other rejection stays one.
BRIDGE_JS = """
const post = (text) => window.webkit.messageHandlers.tavelbrook.postMessage(text).then(String, (e) => {
  if (e instanceof Error && e.message.startsWith('{"ok":')) return e.message;
  throw e;
});
"""

# Posts one raw message through the bridge; resolves to the reply text or to
# the rejection's text.
POST = BRIDGE_JS + """
const done = arguments[arguments.length - 1];
try {
  post(arguments[0]).then(r => done({reply: r}), e => done({rejected: String(e)}));
} catch (e) { done({thrown: String(e)}); }
"""


def can_run():
    """Whether this machine has what a suite needs; says why not when it has not."""
    if not os.environ.get("DISPLAY"):
        print("SKIP: no X display; run under scripts/with-test-services.sh")
        return False
    if not shutil.which("WebKitWebDriver"):
        print("SKIP: WebKitWebDriver is not installed (package webkit2gtk-driver)")
        return False
    return True


def check(name, cond, detail=""):
    print(("ok   " if cond else "FAIL ") + name + ("" if cond else f": {detail}"), flush=True)
    if not cond:
        FAILURES.append(name)


def settle(probe, timeout=60):
    """The last value `probe` gave once it was true or time ran out, for the
    check that follows to judge."""
    last = poll(probe, timeout, passing=(WebDriverError,))
    return None if isinstance(last, Exception) else last


def post_raw(s, message):
    out = s.execute_async(POST, message)
    if "reply" in out:
        return json.loads(out["reply"])
    return out


def command(s, name, args=None):
    return post_raw(s, json.dumps({"kind": "command", "name": name, "args": args if args is not None else {}}))


def plugin(s, group, cmd, args=None):
    return post_raw(s, json.dumps({"kind": "plugin", "group": group, "command": cmd, "args": args or {}}))


def wait_loaded(s, timeout=90):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            state = s.execute("return [document.readyState, location.href, !!document.querySelector('#root')]")
            if state[0] == "complete" and state[2]:
                return state
        except WebDriverError:
            pass
        time.sleep(0.2)
    raise WebDriverError("the page did not load")


class Env:
    """Throw-away XDG folders shared by the sessions of one suite."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="tb-e2e-")
        self.vars = dict(os.environ)
        for key in ("CONFIG", "DATA", "CACHE"):
            path = os.path.join(self.root, key.lower())
            os.makedirs(path)
            self.vars[f"XDG_{key}_HOME"] = path
        self.vars["TAVELBROOK_TEST_HOOKS"] = "1"
        # A test run must not make this program the desktop's handler of
        # tavelbrook: links.
        self.vars["TAVELBROOK_SKIP_SCHEME_REGISTRATION"] = "1"

    def session(self, binary):
        # The driver's and the program's output go to a file that is shown
        # when the session cannot start or the page does not load.
        log = os.path.join(self.root, "program.log")
        try:
            s = Session(binary, self.vars, log=log)
            wait_loaded(s)
            # React renders after the load event; its first effects (the
            # menu's labels among them) run with that render.
            if not settle(lambda: s.execute("return document.querySelector('#root').childElementCount > 0"), 90):
                raise WebDriverError("the interface did not render")
        except Exception:
            try:
                with open(log, errors="replace") as f:
                    print("program output (end):\n" + f.read()[-3000:], flush=True)
            except OSError:
                pass
            raise
        return s

    def private_bus(self):
        """Starts a D-Bus session bus of this run's own, points the programs
        at it and returns its process. Its services get a runtime folder of
        their own too: the accessibility bus launcher a bus starts puts its
        socket there, and launchers of two buses sharing one path take it
        from each other."""
        runtime = os.path.join(self.root, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               env=dict(self.vars, XDG_RUNTIME_DIR=runtime))
        self.vars["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        return bus

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


# ---------------------------------------------------------------- suites

def suite_load(s, env, binary):
    href = s.execute("return location.href")
    check("page is served from the app scheme", href == "tb-app://app/index.html", href)
    scripts = s.execute("return [...document.scripts].map(x => x.src)")
    check("the page's script comes from the embedded assets",
          any(src.startswith("tb-app://app/assets/") for src in scripts), scripts)
    ran = s.execute("return document.querySelector('#root').childElementCount")
    check("the interface script ran and rendered into #root", ran > 0, ran)
    sheets = s.execute("return [...document.styleSheets].filter(x => x.href).map(x => [x.href, x.cssRules.length])")
    check("the page's stylesheets load and apply", sheets and all(n > 0 for _, n in sheets), sheets)
    stored = s.execute("localStorage.setItem('tb-e2e', '1'); return localStorage.getItem('tb-e2e')")
    check("page storage works on the app origin", stored == "1", stored)
    # Without a GPU the compositor would draw through Mesa's software OpenGL,
    # far slower than WebKit's own painting; the test display has none.
    if not any(n.startswith("renderD") for n in (os.listdir("/dev/dri") if os.path.isdir("/dev/dri") else [])):
        composited = s.execute("return matchMedia('(-webkit-transform-3d)').matches")
        check("without a GPU the page is painted without compositing", composited is False, composited)
    rect = s.window_rect()
    check("window opens at 1200 x 800", (rect["width"], rect["height"]) == (1200, 800), rect)
    try:
        s.set_window_rect(width=500, height=400)
        # The window takes the request (up to its least size) a moment later.
        settle(lambda: s.window_rect()["width"] != 1200, timeout=10)
        rect = s.window_rect()
        check("window cannot be made smaller than 960 x 700",
              rect["width"] >= 960 and rect["height"] >= 700, rect)
    except WebDriverError as e:
        print(f"note: resizing through WebDriver is not offered here ({e})")
    shot = os.path.join(env.root, "window.png")
    if shutil.which("import"):
        subprocess.run(["import", "-window", "root", shot], check=False, timeout=30)
        if os.path.exists(shot):
            # A rendered window has many colours; a blank or black screen has one or two.
            colours = subprocess.run(["identify", "-format", "%k", shot], capture_output=True, text=True).stdout
            check("the screen shows a rendered window", colours.isdigit() and int(colours) > 8, colours)
            keep = os.environ.get("TB_E2E_SCREENSHOT")
            if keep:
                shutil.copy(shot, keep)


def suite_bridge(s, env, binary):
    cases = [
        ("rust flavour has an engine", "engine_available_for_flavor", {"flavor": "rust"},
         {"ok": True, "value": True}),
        ("javascript flavour runs in the page", "engine_available_for_flavor", {"flavor": "javascript"},
         {"ok": True, "value": False}),
        ("unknown command", "no_such_cmd", {}, {"ok": False, "error": "Command no_such_cmd not found"}),
        ("missing flags", "test_regex", {"pattern": "a", "text": "a"},
         {"ok": False, "error": "invalid args `flags` for command `test_regex`: "
                                "command test_regex missing required key flags"}),
        ("extra keys are ignored", "vscode_connected", {"extra": 1}, {"ok": True, "value": False}),
    ]
    for name, cmd, args, want in cases:
        got = command(s, cmd, args)
        check(f"bridge: {name}", got == want, got)
    got = plugin(s, "no_such_group", "do")
    check("bridge: an ungranted plug-in command is refused with a text",
          got.get("ok") is False and "not allowed" in str(got.get("error")), got)


def suite_menu(s, env, binary):
    bar = command(s, "test_hook_menu")["value"]
    titles = [m["title"] for m in bar]
    check("menu bar has the six English titles",
          titles == ["TavelBrook", "File", "Edit", "View", "Window", "Help"], titles)
    labels = {i["id"]: i["label"] for m in bar for i in m["items"] if isinstance(i, dict) and i["id"]}
    expected = {"about": "About TavelBrook", "settings": "Settings...", "new_pattern": "New Regex",
                "export_svg": "Export Canvas as SVG", "focus_input": "Focus Pattern Input",
                "zoom_canvas_reset": "Reset Canvas Zoom", "help": "Regex Syntax",
                "report_issue": "Report an Issue..."}
    check("program items carry their English labels",
          all(labels.get(k) == v for k, v in expected.items()) and len(labels) == 36, labels)
    accels = {i["id"]: i.get("accel") for m in bar for i in m["items"] if isinstance(i, dict) and i["id"]}
    check("accelerators use Control", accels.get("new_pattern") == "<Primary>n" or
          accels.get("new_pattern") == "<Control>n", accels.get("new_pattern"))
    edit = [i if isinstance(i, str) else i["label"] for i in bar[2]["items"]]
    check("Edit menu has the standard items and separators",
          edit == ["_Undo", "_Redo", "-", "Cu_t", "_Copy", "_Paste", "Select _All", "-",
                   "Copy Regex", "Copy Deep Link", "-", "Find...", "Focus Pattern Input"], edit)

    got = command(s, "set_menu_strings", {"strings": {"menu.file.new": "Nieuwe regex", "not.a.key": "x",
                                                      "menu.help.tips": ""}})
    check("set_menu_strings answers null", got == {"ok": True, "value": None}, got)
    bar = command(s, "test_hook_menu")["value"]
    labels = {i["id"]: i["label"] for m in bar for i in m["items"] if isinstance(i, dict) and i["id"]}
    check("one translated label changes, the rest stay English",
          labels["new_pattern"] == "Nieuwe regex" and labels["help_tips"] == "" and
          labels["grep_files"] == "Grep Files...", labels)

    got = command(s, "set_menu_strings", {"strings": ["not", "a", "map"]})
    check("set_menu_strings refuses a non-object",
          got.get("ok") is False and str(got.get("error", "")).startswith(
              "invalid args `strings` for command `set_menu_strings`"), got)
    bar = command(s, "test_hook_menu")["value"]
    check("the previous bar stays after a refused call",
          any(isinstance(i, dict) and i["label"] == "Nieuwe regex" for i in bar[1]["items"]), bar[1])

    # The standard items in GTK's words in the interface's language; with no
    # locale for it on the system, GTK's English ones.
    got = command(s, "set_menu_strings", {"strings": {}, "language": "xx"})
    edit = [i if isinstance(i, str) else i["label"] for i in command(s, "test_hook_menu")["value"][2]["items"]]
    check("a language the system has no locale for gives the standard items in English",
          got == {"ok": True, "value": None} and edit[:7] == ["_Undo", "_Redo", "-", "Cu_t", "_Copy", "_Paste",
                                                              "Select _All"], [got, edit])
    got = command(s, "set_menu_strings", {"strings": {}, "language": "de_DE.UTF-8"})
    check("set_menu_strings refuses a language that is not a language code",
          got.get("ok") is False and str(got.get("error", "")).startswith(
              "invalid args `language` for command `set_menu_strings`"), got)

    s.execute("window.__events = []; window.__TAVELBROOK__ = {dispatch: (e, p) => window.__events.push([e, p])};")
    for item in ("help", "panel_code"):
        check(f"menu item {item} can be chosen",
              command(s, "test_hook_activate_menu", {"id": item}) == {"ok": True, "value": True})
    events = settle(lambda: len(s.execute("return window.__events")) >= 2 and s.execute("return window.__events"))
    check("choosing items emits menu-action with their ids",
          events == [["menu-action", "help"], ["menu-action", "panel_code"]], events)


def screen_pixels(colour):
    """How many pixels of the X screen have exactly this colour (#RRGGBB)."""
    shot = subprocess.run(["import", "-window", "root", "png:-"], capture_output=True, check=True, timeout=30).stdout
    out = subprocess.run(["convert", "png:-", "-alpha", "off", "-fill", "black", "+opaque", colour,
                          "-fill", "white", "-opaque", colour, "-format", "%[fx:round(mean*w*h)]", "info:"],
                         input=shot, capture_output=True, check=True, timeout=30).stdout
    return int(out.decode().strip() or 0)


def suite_responsive(s, env, binary):
    # One command sleeps on its worker until the test releases it. Meanwhile
    # another command must answer, and the window must keep painting: the
    # page is changed twice and the X screen, what a person sees, must show
    # each change while the first command is still blocked.
    # The sleep outlasts any loaded machine's pace, and "still blocked" is
    # read from the page, so no clock decides the checks.
    s.execute(BRIDGE_JS + """
window.__slowDone = false;
window.__slow = post(JSON.stringify({kind: 'command', name: 'test_hook_sleep', args: {ms: 600000}}))
  .then(() => { window.__slowDone = true; return true; });
window.__fast = post(JSON.stringify({kind: 'command', name: 'engine_available_for_flavor', args: {flavor: 'rust'}}))
  .then(r => ({r, blocked: !window.__slowDone}));
""")
    fast = s.execute_async("const done = arguments[arguments.length - 1]; window.__fast.then(done);")
    check("a second call answers while the first is blocked",
          json.loads(fast["r"]) == {"ok": True, "value": True} and fast["blocked"], fast)
    seen = []
    for colour, hexa in (("rgb(200, 30, 30)", "#C81E1E"), ("rgb(30, 30, 200)", "#1E1EC8")):
        s.execute(f"""
let mark = document.getElementById('tb-e2e-mark');
if (!mark) {{
  mark = document.createElement('div');
  mark.id = 'tb-e2e-mark';
  mark.style.cssText = 'position:fixed;left:0;top:0;width:200px;height:200px;z-index:2147483647';
  document.body.appendChild(mark);
}}
mark.style.background = '{colour}';""")
        # The screen must show the change: look again until it does.
        shown = 0
        for _ in range(100):
            shown = screen_pixels(hexa)
            if shown >= 200 * 200:
                break
            time.sleep(0.1)
        seen.append(shown)
    blocked = not s.execute("return window.__slowDone")
    check("the window repaints while a call is blocked",
          blocked and all(n >= 200 * 200 for n in seen), {"still_blocked": blocked, "mark_pixels": seen})
    command(s, "test_hook_release")
    done = s.execute_async("const done = arguments[arguments.length - 1]; window.__slow.then(done);")
    check("the blocked call answers once it is released", done is True, done)
    s.execute("document.getElementById('tb-e2e-mark')?.remove();")


class _Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"<!doctype html><html><body><div id='root'>foreign</div></body></html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *a):
        pass


def serve_foreign():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


def suite_security(s, env, binary):
    fetch = """
const done = arguments[arguments.length - 1];
fetch(arguments[0]).then(r => done({status: r.status, csp: r.headers.get('content-security-policy')}),
                         e => done({error: String(e)}));
"""
    page = s.execute_async(fetch, "/index.html")
    check("index.html is served with the content-security policy",
          page.get("status") == 200 and "default-src 'self'" in (page.get("csp") or ""), page)
    check("the HTML page's policy lists the script hashes",
          "script-src 'self' 'sha256-" in (page.get("csp") or ""), page)
    script = s.execute("return [...document.scripts].map(x => x.getAttribute('src')).find(x => x)")
    asset = s.execute_async(fetch, script)
    check("a script asset carries the policy too",
          asset.get("status") == 200 and "frame-ancestors 'none'" in (asset.get("csp") or ""), asset)
    missing = s.execute_async(fetch, "/no/such/file.js")
    check("an unknown path answers 404", missing.get("status") == 404, missing)
    ran = s.execute("""
const el = document.createElement('script');
el.textContent = 'window.__inlineRan = true';
document.body.appendChild(el);
return window.__inlineRan === true;""")
    check("an inline script without its hash does not run", ran is False, ran)

    server, allowed = s.foreign_origin
    other_server, other = serve_foreign()
    try:
        # Navigations the page starts itself; a refused one never loads, so
        # the driver's own navigate would wait for it.
        s.execute("location.href = arguments[0]", other + "/")
        time.sleep(1.0)
        check("navigation to another origin is refused", s.url().startswith("tb-app://app/"), s.url())
        s.execute("window.open(arguments[0])", other + "/")
        time.sleep(0.5)
        handles = s.cmd("GET", "/window/handles")
        check("a new window for another origin is refused", len(handles) == 1, handles)
        # The one foreign origin the test allowed itself: its page finds the
        # handler but the program refuses the call.
        s.execute("location.href = arguments[0]", allowed + "/")
        settle(lambda: s.url().startswith(allowed))
        wait_loaded(s)
        check("the foreign test page is shown", s.url().startswith(allowed), s.url())
        got = command(s, "engine_available_for_flavor", {"flavor": "rust"})
        check("a page of another origin cannot call a command",
              got.get("ok") is False and "own pages" in str(got.get("error")), got)
    finally:
        other_server.shutdown()


def suite_malformed(s, env, binary):
    huge = "x" * (12 * 1024 * 1024)
    cases = [
        ("not JSON", "{kind: command"),
        ("JSON but not an object", "[1,2,3]"),
        ("no kind", json.dumps({"name": "vscode_connected"})),
        ("unknown kind", json.dumps({"kind": "rpc", "name": "vscode_connected"})),
        ("name not a string", json.dumps({"kind": "command", "name": 42})),
        ("args not an object", json.dumps({"kind": "command", "name": "vscode_connected", "args": [1]})),
        ("null pattern", json.dumps({"kind": "command", "name": "test_regex",
                                     "args": {"pattern": None, "text": "", "flags": ""}})),
        ("number for text", json.dumps({"kind": "command", "name": "test_regex",
                                        "args": {"pattern": "a", "text": 5, "flags": ""}})),
        ("object for flavor", json.dumps({"kind": "command", "name": "engine_available_for_flavor",
                                          "args": {"flavor": {"x": 1}}})),
        ("bytes out of range", json.dumps({"kind": "command", "name": "write_file_bytes",
                                           "args": {"path": "/tmp/x", "data": [1, 300]}})),
        ("strings not a map", json.dumps({"kind": "command", "name": "set_menu_strings",
                                          "args": {"strings": {"menu.file.new": 5}}})),
        ("huge string missing a key", json.dumps({"kind": "command", "name": "test_regex",
                                                  "args": {"pattern": huge, "text": huge}})),
        ("escaped lone surrogate", '{"kind":"command","name":"test_regex","args":'
                                   '{"pattern":"\\ud800","text":"a","flags":""}}'),
        ("plugin without command", json.dumps({"kind": "plugin", "group": "store"})),
    ]
    for name, raw in cases:
        got = post_raw(s, raw)
        check(f"malformed call gets an error text: {name}",
              got.get("ok") is False and isinstance(got.get("error"), (str, dict)) and got.get("error"),
              str(got)[:300])
    # Raw (unescaped) lone surrogates and non-string messages from the page.
    out = s.execute_async(BRIDGE_JS + """
const done = arguments[arguments.length - 1];
const lone = '{"kind":"command","name":"test_regex","args":{"pattern":"\\uD800","text":"\\uDC00"}}';
Promise.all([post(lone), post(42), post({kind: 'command'}), post(null)])
  .then(rs => done(rs.map(r => JSON.parse(r))), e => done({rejected: String(e)}));
""")
    check("raw lone surrogates and non-text messages get error texts",
          isinstance(out, list) and all(r.get("ok") is False and r.get("error") for r in out), out)
    got = command(s, "engine_available_for_flavor", {"flavor": "rust"})
    check("the program keeps answering afterwards", got == {"ok": True, "value": True}, got)


def suite_persistence(s, env, binary):
    probe = plugin(s, "store", "set", {"file": "settings.json", "key": "tb-e2e", "value": {"n": 1}})
    check("the key-value store takes a value", probe.get("ok") is True, probe)
    plugin(s, "store", "save", {"file": "settings.json"})
    s.set_window_rect(width=1300, height=900)
    settle(lambda: (lambda r: (r["width"], r["height"]) == (1300, 900))(s.window_rect()))
    # Closing the window the way a user does lets the plug-ins save on close.
    try:
        s.cmd("DELETE", "/window")
    except WebDriverError:
        pass
    s.close()
    s2 = env.session(binary)
    try:
        rect = s2.window_rect()
        check("restart restores the window size", (rect["width"], rect["height"]) == (1300, 900), rect)
        found = False
        for base in (env.vars["XDG_DATA_HOME"], env.vars["XDG_CONFIG_HOME"]):
            path = os.path.join(base, "tavelbrook", "settings.json")
            if os.path.exists(path):
                with open(path) as f:
                    found = json.load(f).get("tb-e2e") == {"n": 1}
        check("values written through the store are in settings.json after restart", found)
        got = plugin(s2, "store", "get", {"file": "settings.json", "key": "tb-e2e"})
        check("the store reads the value back after restart", got == {"ok": True, "value": {"n": 1}}, got)
    finally:
        s2.close()


def find(s, css):
    return next(iter(s.cmd("POST", "/element", {"using": "css selector", "value": css}).values()))


def type_into(s, css, text):
    s.cmd("POST", f"/element/{find(s, css)}/value", {"text": text})


def suite_evaluate(s, env, binary):
    # The whole road a user takes: choose a flavour, type a pattern and a
    # text, and read the matches the flavour's engine gives back.
    settle(lambda: s.execute("return !!document.querySelector('.flavor-chip')"))
    command(s, "test_hook_activate_menu", {"id": "panel_test"})
    settle(lambda: s.execute("return !!document.querySelector(\"[aria-label='Test text']\")"))
    s.cmd("POST", f"/element/{find(s, '.flavor-chip')}/click", {})
    picked = settle(lambda: s.execute("""
const o = [...document.querySelectorAll('.flavor-option')].find(x => x.textContent.startsWith('Python'));
if (o) o.click(); return !!o;"""))
    check("the flavour picker offers Python", picked)
    type_into(s, "[placeholder='Type or build a regex...']", "(?P<user>\\w+)@(\\w+)\\.com\n")
    type_into(s, "[aria-label='Test text']", "write to ana@example.com or bo@test.com today")
    got = settle(lambda: (lambda t: "Match 2" in t and t)(s.execute("return document.body.innerText")))
    got = got if isinstance(got, str) else ""
    check("Python's engine answers with both matches and their groups",
          "ana@example.com" in got and "bo@test.com" in got and "user" in got and "Match 2" in got, got)
    check("the engine that answered is named", "CPython" in got, got[:300])


SUITES = {
    "load": suite_load, "bridge": suite_bridge, "menu": suite_menu, "responsive": suite_responsive,
    "security": suite_security, "malformed": suite_malformed, "persistence": suite_persistence,
    "evaluate": suite_evaluate,
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--suite", required=True, choices=sorted(SUITES))
    a = ap.parse_args()
    if not can_run():
        return SKIP
    env = Env()
    foreign = None
    if a.suite == "security":
        foreign = serve_foreign()
        env.vars["TAVELBROOK_TEST_ALLOW_ORIGIN"] = foreign[1]
    s = None
    try:
        s = env.session(a.binary)
        s.foreign_origin = foreign
        status = SUITES[a.suite](s, env, a.binary)
        if status == SKIP:
            return SKIP
    finally:
        if s:
            s.close()
        if foreign:
            foreign[0].shutdown()
        env.cleanup()
    print(f"{len(FAILURES)} failure(s)" if FAILURES else "all passed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
