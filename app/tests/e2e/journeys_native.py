"""User journeys through the desktop program's native side, with real input.

Each journey starts the real program (through WebKitWebDriver, with
--automation and the test hooks) on an Xvfb display of its own, presses
keys and clicks with XTest (`xdotool`), reads the page through WebDriver and
checks the native effect: the request a stand-in peer received, the address
the desktop's opener was given, the file the program wrote.

A journey runs in network and mount namespaces of its own when the system
allows them: the editor bridge's fixed port, the local AI servers' ports and
the HTTPS stand-ins for the product's web site and an AI provider are then
its own, whatever else runs on the machine. Exit status 77 means skipped.

usage: journeys_native.py --binary PATH --journey NAME
"""
import argparse
import base64
import hashlib
import http.server
import json
import os
import select
import shutil
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run_e2e import BRIDGE_JS, FAILURES, SKIP, Env, check, command, wait_loaded  # noqa: E402
from webdriver import Session  # noqa: E402
from xinput import PrivateDisplay, Window, X, XInputError, available, wait_for  # noqa: E402
import update_signing  # noqa: E402

ISOLATED = "TB_JOURNEY_ISOLATED"
# Host names the HTTPS stand-in answers for inside the journey's namespace.
STUB_HOSTS = ("tavelbrook.app", "releases.tavelbrook.app", "api.openai.com")
PATTERN_FIELD = ".regex-textarea"
TEST_TEXT = "#test-input"


# ---------------------------------------------------------------- isolation

def isolate():
    """Re-runs this script in new network and mount namespaces (loopback
    only), unless it already runs in them. Returns True when isolated."""
    if os.environ.get(ISOLATED) == "1":
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        return True
    if not shutil.which("unshare") or not shutil.which("ip"):
        return False
    base = ["unshare", "--net", "--mount"]
    if os.geteuid() != 0:
        base.append("--map-root-user")
    if subprocess.run(base + ["true"], capture_output=True).returncode != 0:
        return False
    env = dict(os.environ)
    env[ISOLATED] = "1"
    os.execvpe(base[0], base + ["--", sys.executable, os.path.abspath(__file__), *sys.argv[1:]], env)
    return False  # not reached


class Tls:
    """A throw-away certificate authority and one server certificate for the
    stand-in hosts, made trusted inside the journey's mount namespace by
    laying a bundle that holds it over the system's, and the host names
    pointed at the loopback address the same way."""

    def __init__(self, root):
        self.dir = os.path.join(root, "tls")
        os.makedirs(self.dir)
        d = self.dir
        sans = ",".join(f"DNS:{h}" for h in STUB_HOSTS)
        run = lambda *a: subprocess.run(a, check=True, capture_output=True, cwd=d)  # noqa: E731
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
            "-days", "2", "-subj", "/CN=TavelBrook journey CA")
        run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", "srv.key", "-out", "srv.csr",
            "-subj", f"/CN={STUB_HOSTS[0]}")
        with open(os.path.join(d, "ext.cnf"), "w") as f:
            f.write(f"subjectAltName={sans}\n")
        run("openssl", "x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "srv.pem", "-days", "2", "-extfile", "ext.cnf")
        system_bundle = "/etc/ssl/certs/ca-certificates.crt"
        bundle = os.path.join(d, "bundle.pem")
        with open(bundle, "w") as out:
            if os.path.exists(system_bundle):
                with open(system_bundle) as f:
                    out.write(f.read())
            with open(os.path.join(d, "ca.pem")) as f:
                out.write(f.read())
        hosts = os.path.join(d, "hosts")
        with open(hosts, "w") as f:
            f.write("127.0.0.1 localhost\n::1 localhost\n127.0.0.1 " + " ".join(STUB_HOSTS) + "\n")
        for src, dst in ((bundle, system_bundle), (hosts, "/etc/hosts")):
            subprocess.run(["mount", "--bind", src, dst], check=True)
        self.context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        self.context.load_cert_chain(os.path.join(d, "srv.pem"), os.path.join(d, "srv.key"))


# ---------------------------------------------------------------- stand-in peers

class Peer:
    """A stand-in HTTP(S) server on the loopback address. `routes` maps
    (method, path) to a function of the request giving (status, headers,
    body), or None for no answer at all; every request is recorded."""

    def __init__(self, port, routes, tls=None, host="127.0.0.1"):
        self.requests = []
        self.routes = routes
        peer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def _answer(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
                req = {"method": self.command, "path": self.path, "headers": dict(self.headers.items()),
                       "body": body, "host": self.headers.get("Host", ""), "connection": self.connection}
                peer.requests.append(req)
                route = peer.routes.get((self.command, self.path.split("?")[0]))
                if self.command == "OPTIONS":
                    status, headers, out = 204, {}, b""
                elif route is None:
                    status, headers, out = 404, {}, b"{}"
                else:
                    answer = route(req)
                    if answer is None:  # the route gave no answer
                        self.close_connection = True
                        return
                    status, headers, out = answer
                    out = out if isinstance(out, bytes) else json.dumps(out).encode()
                self.send_response(status)
                # The page's own fetch (model lists) comes from the app's origin.
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Headers", "*")
                self.send_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS")
                for k, v in headers.items():
                    self.send_header(k, v)
                self.send_header("Content-Length", str(len(out)))
                self.end_headers()
                self.wfile.write(out)

            do_GET = do_POST = do_OPTIONS = _answer

            def log_message(self, *a):
                pass

        self.server = http.server.ThreadingHTTPServer((host, port), Handler)
        if tls:
            self.server.socket = tls.context.wrap_socket(self.server.socket, server_side=True)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def wait_request(self, what, match, timeout=60):
        return wait_for(what, lambda: next((r for r in self.requests if match(r)), None), timeout)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def json_route(value, status=200):
    return lambda req: (status, {"Content-Type": "application/json"}, value)


def silent_route(dropped):
    """A route that takes the request and never answers, as a provider that
    stalls; once the client gives the connection up, the request goes into
    `dropped`."""
    def route(req):
        conn = req["connection"]
        while True:
            select.select([conn], [], [])
            try:
                if not conn.recv(1):
                    break
            except (OSError, ssl.SSLError):
                break
        dropped.append(req)
        return None
    return route


# ---------------------------------------------------------------- the program

class Journey:
    """One run of the program on a private display with its own XDG folders."""

    def __init__(self, binary, isolated):
        self.binary = binary
        self.isolated = isolated
        self.display = PrivateDisplay()
        self.env = Env()
        self.env.vars = self.display.env(self.env.vars)
        self.root = self.env.root
        self.log_path = os.path.join(self.root, "program.log")
        self.x = X(self.display.name)
        self.session = None
        self.window = None
        self.peers = []

    def start(self):
        self.session = Session(self.binary, self.env.vars, log=self.log_path)
        wait_loaded(self.session)
        self.window = Window(self.x, self.session)
        # The interface has painted and wired its listeners once the pattern
        # field is there.
        self.wait_js("the pattern field", f"return !!document.querySelector('{PATTERN_FIELD}')")
        self.window.focus()
        return self

    def run(self, name, body):
        """Runs a journey's `body` to its end, reports how far it came when
        it stopped early (what the stand-in peers saw, the screen, the
        program's output), cleans up and returns the exit status."""
        try:
            body()
        except Exception as e:  # noqa: BLE001 - any stop is reported with what was seen
            check(f"journey {name} ran to its end", False, f"{type(e).__name__}: {e}")
            print("stopped at:\n" + "".join(traceback.format_tb(e.__traceback__)))
            for p in self.peers:
                print("stand-in peer saw:", [(r["method"], r["host"], r["path"]) for r in p.requests])
            keep = os.environ.get("TB_E2E_SCREENSHOT")
            if keep:
                subprocess.run(["import", "-window", "root", keep], env=self.display.env(os.environ), check=False,
                               timeout=30)
            tail = self.log()[-1500:]
            if tail:
                print("program output (end):\n" + tail)
        finally:
            self.close()
            self.env.cleanup()
        print(f"{len(FAILURES)} failure(s)" if FAILURES else "all passed")
        return 1 if FAILURES else 0

    def close(self):
        for p in self.peers:
            try:
                p.close()
            except Exception:
                pass
        if self.session:
            self.session.close()
        if getattr(self, "bus", None):
            self.bus.terminate()
        self.display.close()

    # page reading
    def js(self, script, *args):
        return self.session.execute(script, *args)

    def wait_js(self, what, script, *args, timeout=30):
        return wait_for(what, lambda: self.js(script, *args), timeout, 0.1)

    def pattern(self):
        return self.js(f"return document.querySelector('{PATTERN_FIELD}').value")

    def open_panel(self, name):
        """Opens a side panel by clicking its tab in the activity bar."""
        self.window.click(f"[role=tab][aria-label='{name}']")

    def log(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    # typing
    def commit_pattern(self, text):
        """Types a pattern into the pattern field and commits it with Enter,
        as the field takes it."""
        self.click_and_type(PATTERN_FIELD, text)
        self.x.key("Return")
        self.wait_js("the pattern to be taken", "return document.activeElement !== document.querySelector(arguments[0])",
                     PATTERN_FIELD)

    def click_field(self, css, what=None):
        """Clicks a field and waits until it has the focus."""
        self.window.click(css)
        self.wait_js(f"{what or css} to have the focus",
                     "return document.activeElement === document.querySelector(arguments[0])", css)

    def click_and_type(self, css, text, clear=True, paste=False):
        """Types `text` into a field; text that is not ASCII, or long text
        asked to be pasted, is pasted (see X.type)."""
        self.click_field(css)
        if clear:
            self.x.key("ctrl+a", "BackSpace")
            self.wait_js(f"{css} to be empty", "return document.querySelector(arguments[0]).value === ''", css)
        if text.isascii() and not paste:
            self.x.type(text)
        else:
            self.x.paste(text)
        self.wait_js(f"{css} to hold the typed text",
                     "return document.querySelector(arguments[0]).value.endsWith(arguments[1])", css, text)


# ---------------------------------------------------------------- journeys

def panel_open(j):
    return j.js("return [...document.querySelectorAll('aside[aria-label], .panel-host [role=complementary], "
                "[role=complementary]')].map(e => e.getAttribute('aria-label'))")


def journey_keys(j):
    """Keys in the pattern field and on the canvas go to the page, not to the
    menu bar's accelerators; the menu keys the page leaves alone still work."""
    field = PATTERN_FIELD
    j.click_and_type(field, "abc")
    before_panels = panel_open(j)

    # The field keeps its own editing keys.
    j.x.key("ctrl+shift+z")
    j.x.key("ctrl+a")
    sel = j.wait_js("the field's text to be selected", """
const f = document.querySelector(arguments[0]);
return document.activeElement === f && f.selectionStart === 0 && f.selectionEnd === f.value.length
  ? [f.value, document.getSelection().containsNode(document.querySelector('[role=tablist]'), true)] : null;""", field)
    check("Ctrl+Shift+Z in the pattern field re-inserts nothing", sel[0] == "abc", sel)

    # Spaces stay spaces: two in a row, or one at the end, are not turned
    # into no-break spaces, which match nothing a person types.
    j.x.key("BackSpace")
    j.x.type("a  b ")
    typed = j.wait_js("the spaces typed", "const v = document.querySelector(arguments[0]).value; "
                      "return v.length === 5 && v", field)
    check("spaces typed into the pattern field stay spaces", typed == "a  b ", repr(typed))
    # A verbose pattern pasted as lines: its comments end with their lines.
    j.x.key("ctrl+a", "BackSpace")
    j.x.paste("(?x)\n  (\\d{4})  # year\n  -\n  (\\d{2})  # month\n")
    pasted = j.wait_js("the pasted pattern", "const v = document.querySelector(arguments[0]).value; "
                       "return v !== '' && v", field)
    check("a verbose pattern pasted as lines is read with its line ends", pasted == "(\\d{4})-(\\d{2})", pasted)
    j.x.key("ctrl+a")
    j.x.type("abc")
    j.wait_js("the field to hold abc again", "return document.querySelector(arguments[0]).value === 'abc'", field)
    check("Ctrl+A in a text field selects only the field", sel[1] is False, sel)

    # Ctrl+1…8 while typing: no panel switch, nothing typed.
    # The display has no autorepeat: a key the page sees repeating is one the
    # window gave it again after nobody had used it.
    j.js("window.__tbRepeats = []; addEventListener('keydown', e => { if (e.repeat) window.__tbRepeats.push(e.key); }, true);")
    j.x.key("End")
    for n in range(1, 9):
        j.x.key(f"ctrl+{n}")
    j.x.type("d")
    j.wait_js("the typed d", f"return document.querySelector('{field}').value.endsWith('d')")
    check("Ctrl+1…8 in the field switch no panel", panel_open(j) == before_panels, [before_panels, panel_open(j)])
    check("Ctrl+digits in the field type nothing", j.pattern() == "abcd", j.pattern())
    repeats = j.js("return window.__tbRepeats")
    check("a key nobody uses reaches the page once, not over and over", not repeats, repeats[:10])

    # Canvas: select a node with the pointer, delete it, undo and redo.
    j.commit_pattern("a|b")
    node = ".railroad-canvas [data-node-id]"
    j.wait_js("canvas nodes", f"return document.querySelectorAll('{node}').length >= 2")
    original = j.pattern()
    j.window.click(node, index=0)
    j.wait_js("a node to be selected", "return document.activeElement?.tagName !== 'TEXTAREA'")
    j.x.key("Delete")
    edited = j.wait_js("the node to be deleted", f"const v = document.querySelector('{field}').value;"
                       "return v !== arguments[0] ? v : null", original)
    j.x.key("ctrl+z")
    undone = j.wait_js("undo", f"const v = document.querySelector('{field}').value; return v === arguments[0] ? v : null",
                       original, timeout=10)
    check("Ctrl+Z undoes a canvas edit", undone == original, [original, edited, j.pattern()])
    j.x.key("ctrl+shift+z")
    redone = j.wait_js("redo", f"const v = document.querySelector('{field}').value; return v === arguments[0] ? v : null",
                       edited, timeout=10)
    check("Ctrl+Shift+Z redoes it", redone == edited, [edited, j.pattern()])

    # Copy and paste a node.
    j.x.key("ctrl+z")
    j.wait_js("back to the original", f"return document.querySelector('{field}').value === arguments[0]", original)
    count = j.js(f"return document.querySelectorAll('{node}').length")
    j.window.click(node, index=0)
    j.x.key("ctrl+c", "ctrl+v")
    pasted = wait_for("a pasted node", lambda: j.pattern() if j.pattern() != original else None, 10)
    check("Ctrl+C, Ctrl+V paste a copy of the node", len(pasted) > len(original), [original, pasted, count])

    # A menu key the page does not use still reaches the menu bar.
    j.js("window.__menu = []; const d = window.__TAVELBROOK__.dispatch;"
         "window.__TAVELBROOK__.dispatch = (e, p) => { if (e === 'menu-action') window.__menu.push(p); return d(e, p); };")
    j.x.key("ctrl+shift+f")
    got = j.wait_js("the menu action of Ctrl+Shift+F", "return window.__menu.length ? window.__menu : null", timeout=10)
    check("a menu accelerator the page leaves alone still runs its item", got == ["grep_files"], got)

    # An accelerator written with Shift and a digit or a sign runs on the key
    # it names, though Shift turns that key into another symbol (")" on a US
    # keyboard, "=" on a German one, where Ctrl+= is another item) or the
    # digit is itself shifted (French); where "?" is Shift+/ the Shift+/ item
    # wins, elsewhere Ctrl+? keeps its item.
    def action_of(keys):
        j.window.click(node, index=0)
        j.js("window.__menu = []")
        j.x.key(keys)
        try:
            return j.wait_js(f"the menu action of {keys}", "return window.__menu.length ? window.__menu : null", timeout=10)
        except XInputError:
            return None
    layouts = {"us": [("ctrl+shift+0", "zoom_canvas_reset"), ("ctrl+equal", "zoom_canvas_in"),
                      ("ctrl+shift+slash", "help_search")],
               "de": [("ctrl+shift+0", "zoom_canvas_reset"), ("ctrl+question", "help")],
               "fr": [("ctrl+shift+0", "zoom_canvas_reset"), ("ctrl+question", "help")]}
    shift_9 = {"us": "(", "de": ")", "fr": "9"}
    j.js("window.__keys = []; addEventListener('keydown', e => window.__keys.push(e.key), true);")
    for layout, cases in layouts.items():
        if shutil.which("setxkbmap"):
            j.x.run("setxkbmap", layout)

            # The window reads the new layout from the X server's notice: a
            # key shows which layout it has.
            def layout_taken(probe=shift_9[layout]):
                j.js("window.__keys = []")
                j.x.key("shift+9")
                seen = wait_for("the key seen", lambda: j.js("return window.__keys.length ? window.__keys : null"), 10)
                return seen[-1] == probe
            wait_for(f"the {layout} layout in the window", layout_taken, 20, 0.2)
        elif layout != "us":
            print(f"setxkbmap is not installed: the {layout} layout is not tried")
            continue
        for keys, item in cases:
            got = action_of(keys)
            check(f"{keys} on a {layout} keyboard runs {item}", got == [item], got)


def journey_shortcut(j):
    """Control+Alt+R, pressed while another window has the focus and covers
    ours, brings the window forward."""
    cover = subprocess.Popen(["xmessage", "-geometry", "1600x1000+0+0", "covering window"],
                             env=j.env.vars, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        other = wait_for("the covering window", lambda: (j.x.windows_named("xmessage") or [None])[-1], 20)

        def cover_on_top():
            j.x.xdo("windowraise", str(other), check=False)
            j.x.xdo("windowfocus", str(other), check=False)
            return j.x.focused_window() == other and j.x.is_top(other)
        wait_for("the covering window to have the focus and be on top", cover_on_top, 15, 0.2)
        check("our window starts out behind and unfocused", not j.x.is_top(j.window.id))
        j.x.key("ctrl+alt+r")
        try:
            wait_for("our window to come forward",
                     lambda: j.x.focused_window() == j.window.id and j.x.is_top(j.window.id), 15)
            ok = True
        except XInputError:
            ok = False
        check("Control+Alt+R brings the window forward and focuses it", ok,
              {"focused": j.x.focused_window(), "ours": j.window.id, "top": j.x.is_top(j.window.id)})
    finally:
        cover.terminate()


def opener(j):
    """The desktop's default handler of web links, as GIO looks it up: a
    desktop entry of our own made the default in the user's mimeapps.list.
    It records every address it is handed."""
    record = os.path.join(j.root, "opened.txt")
    script = os.path.join(j.root, "opener.sh")
    with open(script, "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{record}'\n")
    os.chmod(script, 0o755)
    apps = os.path.join(j.env.vars["XDG_DATA_HOME"], "applications")
    os.makedirs(apps, exist_ok=True)
    with open(os.path.join(apps, "tb-journey-opener.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Journey opener\n"
                f"Exec={script} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n")
    with open(os.path.join(j.env.vars["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/https=tb-journey-opener.desktop\n"
                "x-scheme-handler/http=tb-journey-opener.desktop\n")

    def opened():
        try:
            with open(record) as f:
                return [line.strip() for line in f if line.strip()]
        except OSError:
            return []
    return opened


def journey_links(j, tls):
    """"Report an Issue…" and the successor notice's "Download vN" hand
    their addresses to the desktop's opener."""
    successor = {"released": True, "version": "2.3.1", "downloadUrl": "https://tavelbrook.app/download/v2"}
    site = Peer(443, {("GET", "/v2-availability.json"): json_route(successor)}, tls=tls)
    j.peers.append(site)
    opened = opener(j)
    j.start()
    # From the menu bar, as a click on the item does.
    check("the menu item exists", command(j.session, "test_hook_activate_menu", {"id": "report_issue"})
          == {"ok": True, "value": True})
    got = None
    try:
        got = wait_for("the opener to be handed the issue tracker", lambda: [u for u in opened() if "issues" in u], 20)
    except XInputError:
        pass
    check("Report an Issue… hands the tracker's address to the opener",
          got and got[0].startswith("https://github.com/tavelbrook/tavelbrook/issues"), [opened(), j.log()[-800:]])

    # The inspector's link to Unicode's list of scripts, clicked with the pointer.
    scripts = "https://www.unicode.org/standard/supported.html"
    j.commit_pattern("\\p{Greek}+")
    j.open_panel("Inspector")
    j.window.click("[data-railroad-canvas] [data-node-id]")
    j.wait_js("the inspector's scripts link", "return !!document.querySelector('#side-panel .ins-link')")
    j.window.click("#side-panel .ins-link")
    try:
        wait_for("the opener to be handed Unicode's list of scripts", lambda: scripts in opened(), 20)
        ok = True
    except XInputError:
        ok = False
    check("the inspector's list of supported scripts opens in the browser", ok, opened())

    button = ".notice-successor .notice-primary"
    try:
        j.wait_js("the successor notice", f"return !!document.querySelector('{button}')", timeout=40)
        shown = True
    except XInputError:
        shown = False
    check("the successor notice appears with the file from the product's site", shown,
          [r["path"] for r in site.requests])
    if not shown:
        return
    label = j.js(f"return document.querySelector('{button}').textContent")
    check("its button reads Download v2", label == "Download v2", label)
    j.window.click(button)
    try:
        wait_for("the opener to be handed the download", lambda: successor["downloadUrl"] in opened(), 20)
        ok = True
    except XInputError:
        ok = False
    check("Download v2 hands the download address to the opener", ok, opened())


def journey_update(j, tls):
    """The updater finds an update on the product's release server, signed
    with the key this build of the program trusts; Install downloads and
    checks it, and outside an AppImage the notice says where the file was put
    and that it is not installed. The file there is the update, byte for byte."""
    payload = b"#!/bin/sh\necho TavelBrook 9.9.9\n" + os.urandom(256)
    url = "https://releases.tavelbrook.app/download/tavelbrook-9.9.9.AppImage"
    manifest = {"version": "9.9.9", "notes": "Journey update", "pub_date": "2026-12-01T00:00:00Z",
                "url": url, "signature": update_signing.sign(j.signing_key, payload)}
    server = Peer(443, {("GET", "/updater/latest/latest-universal.json"): json_route(manifest),
                        ("GET", "/download/tavelbrook-9.9.9.AppImage"):
                            lambda req: (200, {"Content-Type": "application/octet-stream"}, payload)}, tls=tls)
    j.peers.append(server)
    j.env.vars.pop("APPIMAGE", None)
    j.start()
    title = j.wait_js("the update notice", "const t = document.querySelector('.notice-update .notice-title');"
                      "return t && t.textContent", timeout=60)
    check("the notice offers the signed update", title == "Update available — TavelBrook 9.9.9", title)
    j.window.click(".notice-update .notice-primary")
    text = j.wait_js("the download to end", """
const t = document.querySelector('.notice-update .notice-text');
return t && t.textContent.startsWith('Update') && t.textContent;""", timeout=60)
    target = os.path.join(j.env.vars["XDG_DATA_HOME"], "tavelbrook", "updates", "tavelbrook-9.9.9.AppImage")
    check("outside an AppImage the notice says where the update is and that it is not installed",
          text == f"Update downloaded to {target}. It is not installed yet: install it from there, then reopen "
                  "TavelBrook.", text)
    try:
        with open(target, "rb") as f:
            kept = f.read()
    except OSError as e:
        kept = e
    check("the verified update is kept there, byte for byte", kept == payload, kept if not isinstance(kept, bytes)
          else len(kept))
    check("the download came from the release server", any(r["path"].startswith("/download/") for r in server.requests),
          [r["path"] for r in server.requests])
    if not j.shipped_binary:
        return

    # The shipped program trusts only the release key: the same update is
    # offered, but Install refuses it and keeps nothing.
    os.remove(target)
    j.session.close()
    j.session = None
    j.binary = j.shipped_binary
    j.start()
    j.wait_js("the update notice in the shipped program", "return !!document.querySelector('.notice-update .notice-primary')",
              timeout=60)
    j.window.click(".notice-update .notice-primary")
    j.wait_js("the notice to go", "return !document.querySelector('.notice-update')", timeout=60)
    check("the shipped program refuses the update signed with the journey's key and keeps nothing",
          not os.path.exists(target), os.listdir(os.path.dirname(target)))


def select_option(j, css, value, steps=30):
    """Chooses `value` in a <select> with the keyboard, as a person tabbing
    to it would: the arrow keys move through the options of a closed list."""
    j.js("document.querySelector(arguments[0]).focus()", css)
    j.wait_js(f"{css} to have the focus", "return document.activeElement === document.querySelector(arguments[0])", css)
    order = j.js("return [...document.querySelector(arguments[0]).options].map(o => o.value)", css)
    for _ in range(steps):
        current = j.js("return document.querySelector(arguments[0]).value", css)
        if current == value:
            return
        j.x.key("Down" if order.index(value) > order.index(current) else "Up")
        wait_for("the option to move", lambda: j.js("return document.querySelector(arguments[0]).value", css) != current, 5)
    raise XInputError(f"could not choose {value} in {css}")


def open_ai_settings(j):
    j.window.click("body")  # out of any field, so Ctrl+, is the page's
    j.x.key("ctrl+comma")
    j.wait_js("the AI settings", "return !!document.querySelector('#ai-provider')")


def close_settings(j):
    j.x.key("Escape")
    j.wait_js("the settings to close", "return !document.querySelector('#ai-provider')")


def choose_model(j, name, listed):
    """Picks the model from the server's own list, or types it where the
    server gives none."""
    if listed:
        j.wait_js("the server's model list", "const m = document.querySelector('#ai-model');"
                  "return m && m.tagName === 'SELECT' && [...m.options].some(o => o.value === arguments[0])",
                  name, timeout=30)
        select_option(j, "#ai-model", name)
    else:
        j.wait_js("the model field", "return document.querySelector('#ai-model')?.tagName === 'INPUT'")
        j.click_and_type("#ai-model", name)


def ai_send(j, prompt):
    j.click_and_type(".ai-draft", prompt)
    j.window.click(".ai-send")


def journey_ai(j, tls):
    """A hosted provider (a stand-in speaking OpenAI's wire format behind its
    real host name) and a local LM Studio server: consent, send, the answer
    applied to the pattern; a local server that is down; and the API key
    kept out of page storage, settings.json and the logs."""
    answer = {"pattern": "\\d{3}-\\d{4}", "flags": ["g"], "explanation": "Seven digits with a dash.",
              "notes": [], "testText": "call 555-1234", "annotations": {}, "description": "phone"}
    reply = {"choices": [{"message": {"role": "assistant", "content": json.dumps(answer)}}]}
    models = {"object": "list", "data": [{"id": "stub-model", "object": "model"}]}
    hosted = Peer(443, {("POST", "/v1/chat/completions"): json_route(reply), ("GET", "/v1/models"): json_route(models)},
                  tls=tls)
    local = Peer(1234, {("POST", "/v1/chat/completions"): json_route(reply), ("GET", "/v1/models"): json_route(models)})
    j.peers += [hosted, local]
    j.start()
    key = "sk-journey-" + base64.b32encode(os.urandom(10)).decode().lower()

    # Hosted: the key typed into the settings.
    open_ai_settings(j)
    select_option(j, "#ai-provider", "openai")
    j.click_and_type("#ai-key", key)
    close_settings(j)
    j.open_panel("AI Builder")
    j.wait_js("the AI panel", "return !!document.querySelector('.ai-draft')")
    ai_send(j, "match a phone number")
    j.wait_js("the consent dialog", "return !!document.querySelector('.ai-modal .btn-accent')")
    # The dialog holds the keyboard: Tab goes round its buttons, and typing
    # reaches nothing behind it.
    before = j.js(f"return document.querySelector('{PATTERN_FIELD}').value")
    j.x.key(*["Tab"] * 5)
    inside = j.wait_js("the focus after Tab", "return document.activeElement ? "
                       "String(!!document.activeElement.closest('.ai-modal')) : null")
    j.x.type("xyz")
    check("Tab stays inside the consent dialog", inside == "true", inside)
    j.wait_js("the consent dialog still there", "return !!document.querySelector('.ai-modal .btn-accent')")
    after = j.js(f"return document.querySelector('{PATTERN_FIELD}').value")
    check("keys typed while the consent dialog shows leave the pattern behind it alone", after == before, after)
    j.window.click(".ai-modal .btn-accent")
    req = hosted.wait_request("the request at the hosted provider", lambda r: r["method"] == "POST", 60)
    check("the hosted request carries the key to its own host only",
          req["headers"].get("Authorization") == f"Bearer {key}" and req["host"].startswith("api.openai.com"),
          {k: v for k, v in req["headers"].items() if k.lower() != "authorization"})
    applied = j.wait_js("the answer applied to the pattern",
                        f"const v = document.querySelector('{PATTERN_FIELD}').value; return v.includes('\\\\d{{3}}') ? v : null",
                        timeout=60)
    check("the hosted answer is applied to the pattern", "\\d{3}-\\d{4}" in applied, applied)

    # A provider that takes the request and never answers: the page gives up
    # after its time-out and the program ends the request too; while more
    # such requests are held, the program's own commands still answer.
    dropped = []
    hosted.routes[("POST", "/v1/chat/completions")] = silent_route(dropped)
    ai_send(j, "match a date")
    j.wait_js("the time-out message", "return document.querySelector('.ai-messages').innerText"
              ".includes('Request timed out. Check your connection and try again.')", timeout=90)
    wait_for("the program to give up the silent provider's request", lambda: dropped, 30)
    held = 12  # more than the bridge has workers
    j.js(BRIDGE_JS + """
const call = (m) => post(JSON.stringify(m)).then(JSON.parse);
window.__held = {rids: [], ends: []};
for (let i = 0; i < arguments[0]; i++) {
  call({kind: 'plugin', group: 'http', command: 'fetch', args: {url: arguments[1], method: 'POST', body: '{}'}})
    .then((r) => { window.__held.rids.push(r.value);
                   return call({kind: 'plugin', group: 'http', command: 'fetch_send', args: {rid: r.value}}); })
    .then((r) => window.__held.ends.push(r));
}""", held, "https://api.openai.com/v1/chat/completions")
    wait_for("the silent provider to hold the requests",
             lambda: sum(1 for r in hosted.requests if r["path"] == "/v1/chat/completions") >= 2 + held, 60)
    for name, args, expected in (
            ("test_regex", {"pattern": "a+", "text": "caab", "flags": "g", "flavor": "python"},
             lambda v: [m["match"] for m in v] == ["aa"]),
            ("keychain_get_secret", {"key": "apikey-openai"}, lambda v: v == key)):
        j.js(BRIDGE_JS + """window.__answer = undefined;
post(JSON.stringify({kind: 'command', name: arguments[0], args: arguments[1]}))
  .then((r) => window.__answer = JSON.parse(r));""", name, args)
        got = j.wait_js(f"{name} to answer while {held} requests are held", "return window.__answer", timeout=30)
        check(f"{name} answers while the silent provider holds {held} requests",
              got.get("ok") and expected(got["value"]), got)
    j.js("""for (const rid of window.__held.rids)
  window.webkit.messageHandlers.tavelbrook.postMessage(JSON.stringify(
    {kind: 'plugin', group: 'http', command: 'fetch_cancel', args: {rid}}));""")
    ends = j.wait_js("the held requests to end", "return window.__held.ends.length === arguments[0] && window.__held.ends",
                     held, timeout=30)
    check("a cancel ends each held request", all(e == {"ok": False, "error": "request cancelled"} for e in ends), ends)
    wait_for("the program to close the cancelled requests' connections", lambda: len(dropped) == 1 + held, 30)
    hosted.routes[("POST", "/v1/chat/completions")] = json_route(reply)

    # Local server: no key; the model comes from the server's own list. Its
    # address is given as LM Studio prints it, by the loopback address.
    open_ai_settings(j)
    select_option(j, "#ai-provider", "lmstudio")
    j.click_and_type("#ai-base", "http://127.0.0.1:1234/v1")
    j.x.key("Tab")
    choose_model(j, "stub-model", listed=True)
    close_settings(j)
    ai_send(j, "match a phone number again")
    req = local.wait_request("the request at LM Studio", lambda r: r["method"] == "POST", 60)
    body = json.loads(req["body"])
    check("the local request names the chosen model and carries no key",
          body.get("model") == "stub-model" and "Authorization" not in req["headers"], req["headers"])
    j.wait_js("the local answer", "return document.querySelectorAll('.ai-messages .ai-msg').length >= 4")

    # A local server that is not running.
    open_ai_settings(j)
    select_option(j, "#ai-provider", "ollama")
    choose_model(j, "m1", listed=False)
    close_settings(j)
    ai_send(j, "and once more")
    text = j.wait_js("the failure message",
                     "const t = document.querySelector('.ai-messages').innerText;"
                     "return t.includes('Could not reach') || t.includes('Error:') ? t : null", timeout=60)
    check("a server that is down gives Could not reach {label}",
          "Could not reach Ollama (local). Check your internet connection." in text, text[-400:])

    # The key is nowhere but the keychain.
    storage = j.js("return JSON.stringify(Object.entries(localStorage)) + JSON.stringify(Object.entries(sessionStorage))")
    check("the API key is not in page storage", key not in storage)
    stored = ""
    for base in (j.env.vars["XDG_CONFIG_HOME"], j.env.vars["XDG_DATA_HOME"]):
        for dirpath, _, files in os.walk(base):
            for name in files:
                if name.endswith(".json"):
                    with open(os.path.join(dirpath, name), errors="replace") as f:
                        stored += f.read()
    check("settings.json (and every other stored file) was written", "settings" in stored or stored != "")
    check("the API key is not in settings.json or any stored file", key not in stored)
    check("the API key is not in the program's output", key not in j.log())

    # A hosted provider that holds two requests past their time-out and then
    # fails them. The program ends each request at its time-out, before the
    # page gives up on it, so no answer comes to a page that has moved on
    # (WebKit's UI process has crashed on those); the provider's late
    # answers meet closed connections, and the program goes on.
    release, late = threading.Event(), []

    def held(req):
        release.wait(600)
        late.append(req)
        return 500, {"Content-Type": "application/json"}, {"error": {"message": "late failure"}}
    hosted.routes[("POST", "/v1/chat/completions")] = held
    open_ai_settings(j)
    select_option(j, "#ai-provider", "openai")
    close_settings(j)
    # Counts the answers the page gets to its requests through the HTTP
    # client, and notes that count as each time-out message appears.
    j.js("""
const h = window.webkit.messageHandlers.tavelbrook, post = h.postMessage.bind(h);
window.__sendsAnswered = 0;
h.postMessage = m => { const p = post(m); if (m.includes('fetch_send')) p.finally(() => window.__sendsAnswered++); return p; };
const box = document.querySelector('.ai-messages'), count = () => box.innerText.split('timed out').length - 1;
const before = count();
window.__answeredAtTimeOut = [];
new MutationObserver(() => {
  while (window.__answeredAtTimeOut.length < count() - before) window.__answeredAtTimeOut.push(window.__sendsAnswered);
}).observe(box, {childList: true, subtree: true, characterData: true});""")
    posts = sum(1 for r in hosted.requests if r["method"] == "POST")
    for n in (1, 2):
        ai_send(j, f"a slow question {n}")
        hosted.wait_request(f"slow request {n}", lambda r, k=posts + n: sum(
            1 for q in hosted.requests if q["method"] == "POST") >= k, 60)
        j.wait_js(f"slow request {n} to time out", "return !document.querySelector('.ai-send').disabled && "
                  "window.__answeredAtTimeOut.length >= arguments[0]", n, timeout=120)
    answered = j.js("return window.__answeredAtTimeOut")
    check("each time-out shows once the program has ended its request", answered == [1, 2], answered)
    release.set()
    wait_for("the provider's late answers", lambda: len(late) == 2)
    after = command(j.session, "engine_available_for_flavor", {"flavor": "rust"})
    check("answers that come after their requests ended leave the program running",
          after == {"ok": True, "value": True}, [after, j.log()[-600:]])


# The interpreter each script runner needs, the variable that names it, and
# the engine the pill names when it answers.
RUNNER_INTERPRETERS = {"dart": ("dart", "TAVELBROOK_DART_BIN", "Dart (V8 Irregexp)"),
                       "r": ("Rscript", "TAVELBROOK_R_BIN", "R gregexpr (perl=TRUE)"),
                       "elixir": ("elixir", "TAVELBROOK_ELIXIR_BIN", "Erlang :re (libpcre2)")}


def interpreter_here(env, command, variable):
    """Whether the program's environment names the interpreter (a file) or
    has it on PATH."""
    named = env.get(variable)
    if named and os.path.isfile(named):
        return True
    return shutil.which(command, path=env.get("PATH", "")) is not None


def journey_flavours(j):
    """Every flavour answers in the window for a text whose matches follow
    characters of two, three and four UTF-8 bytes (one of them outside the
    16-bit range), with its engine named and the matches highlighted."""
    j.open_panel("Test")
    j.wait_js("the test text field", f"return !!document.querySelector('{TEST_TEXT}')")
    j.commit_pattern("ab[0-9]+")
    text = "é€😀 x ab12 yab345"
    j.click_and_type(TEST_TEXT, text)
    j.window.click(".flavor-chip")
    ids = j.wait_js("the flavour list", "const o = [...document.querySelectorAll('.flavor-option')];"
                    "return o.length ? o.map(e => e.id.replace('flavor-option-', '')) : null")
    j.x.key("Escape")
    check("the picker offers 21 flavours", len(ids) == 21, ids)
    for flavour in ids:
        j.window.click(".flavor-chip")
        j.window.click(f"#flavor-option-{flavour}")
        try:
            j.wait_js(f"{flavour} to be chosen",
                      "return document.querySelector('.flavor-chip').title.length > 0 && "
                      "!document.querySelector('.flavor-option')", timeout=10)
        except XInputError:
            pass
        present = j.session.execute_async(BRIDGE_JS + """
const done = arguments[arguments.length - 1];
const ask = (name) => post(JSON.stringify({kind: 'command', name, args: {flavor: arguments[0]}}))
  .then(r => JSON.parse(r).value === true);
Promise.all([ask('engine_available_for_flavor'), ask('engine_enabled_for_flavor')]).then(([a, b]) => done(a && b));
""", flavour)
        try:
            marks = j.wait_js(f"{flavour}'s matches", """
const m = [...document.querySelectorAll('[data-testid=highlights] mark')].map(e => e.textContent);
return m.length === 2 ? m : null;""", timeout=90)
        except XInputError:
            marks = j.js("return [...document.querySelectorAll('[data-testid=highlights] mark')].map(e => e.textContent)")
        pill = j.js("return document.querySelector('.engine-pill').textContent")
        error = j.js("return document.querySelector('.test-error')?.innerText || ''")
        check(f"{flavour}: both matches highlighted exactly", marks == ["ab12", "ab345"], [marks, error])
        if flavour in RUNNER_INTERPRETERS:
            # A script runner is its flavour's engine only where its
            # interpreter is (Dart has no Debian package); elsewhere the
            # flavour is answered in process, not with "dart not found".
            command_name, variable, own = RUNNER_INTERPRETERS[flavour]
            found = interpreter_here(j.env.vars, command_name, variable)
            check(f"{flavour}: shown as its own engine exactly when {command_name} is here",
                  present == found and (pill == f"⚡ {own}") == found, {"present": present, "found": found, "pill": pill})
        if present:
            check(f"{flavour}: its own engine is named", pill.startswith("⚡ "), pill)
        else:
            print(f"note: {flavour} answers without an engine program of its own here; the pill reads {pill!r}")


# ---------------------------------------------------------------- editor bridge

class WsClient:
    """A minimal WebSocket client (RFC 6455) for the editor bridge."""

    def __init__(self, port, timeout=30):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                raise ConnectionError("the bridge closed during the handshake")
            head += chunk
        self.seen = []
        accept = base64.b64encode(hashlib.sha1((key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest())
        if b" 101 " not in head.split(b"\r\n")[0] or accept not in head:
            raise ConnectionError(f"bad handshake: {head!r}")

    def _read(self, n):
        out = b""
        while len(out) < n:
            chunk = self.sock.recv(n - len(out))
            if not chunk:
                raise ConnectionError("closed")
            out += chunk
        return out

    def recv(self):
        b0, b1 = self._read(2)
        n = b1 & 0x7F
        if n == 126:
            n = struct.unpack(">H", self._read(2))[0]
        elif n == 127:
            n = struct.unpack(">Q", self._read(8))[0]
        data = self._read(n)
        return b0 & 0x0F, data

    def recv_json(self, want, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.sock.settimeout(max(0.1, deadline - time.monotonic()))
            try:
                op, data = self.recv()
            except socket.timeout:
                break
            if op == 1:
                msg = json.loads(data)
                self.seen.append(msg)
                if want(msg):
                    return msg
        raise XInputError(f"no such message from the bridge; seen {self.seen}")

    def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        head = bytes([0x81])
        if len(data) < 126:
            head += bytes([0x80 | len(data)])
        else:
            head += bytes([0x80 | 126]) + struct.pack(">H", len(data))
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def close(self):
        self.sock.close()


def journey_bridge(j):
    """An editor connects to the bridge, tests a pattern through it, sends a
    pattern in with a deep link from a second instance of the program, and
    hears back the pattern the user then types."""
    # The second instance finds the first on the session bus: a bus of the
    # journey's own, so no other test's copy answers instead.
    j.bus = j.env.private_bus()
    j.env.vars["TAVELBROOK_TEST_SINGLE_INSTANCE"] = "1"
    j.start()
    ws = wait_for("the editor bridge to accept", lambda: _try_ws(), 30)
    try:
        status = ws.recv_json(lambda m: m.get("type") == "status")
        check("the bridge greets with its status", status.get("connected") is True, status)
        ws.send(json.dumps({"type": "test_request", "id": 7, "pattern": "a", "text": "xa", "flags": "g"}))
        got = ws.recv_json(lambda m: m.get("type") == "test_response")
        check("a test request is answered", got.get("id") == 7 and got.get("ok") is True
              and got["matches"][0]["index"] == 1, got)
        link = "tavelbrook://open?pattern=x%2By&flags=g&source=vscode&fileUri=file%3A%2F%2F%2Ftmp%2Fa.js"
        second = subprocess.run([j.binary, link], env=j.env.vars, capture_output=True, text=True, timeout=60)
        check("the second instance hands the link over and ends", second.returncode == 0, second.stderr[-400:])
        j.wait_js("the linked pattern in the field", f"return document.querySelector('{PATTERN_FIELD}').value === 'x+y'",
                  timeout=30)
        check("the deep link's pattern is loaded", j.pattern() == "x+y", j.pattern())
        j.window.focus()
        j.click_field(PATTERN_FIELD, "the pattern field")
        j.x.key("End")
        j.x.type("z")
        j.wait_js("the typed z", f"return document.querySelector('{PATTERN_FIELD}').value === 'x+yz'")
        j.x.key("Return")
        j.wait_js("the pattern to be taken", f"return document.activeElement !== document.querySelector('{PATTERN_FIELD}')")
        try:
            update = ws.recv_json(lambda m: m.get("type") == "regex:updated", timeout=30)
        except (XInputError, OSError) as e:
            update = {"error": str(e), "field": j.pattern()}
        check("the typed change goes to the editor for the linked file",
              update.get("pattern") == "x+yz" and update.get("fileUri") == "file:///tmp/a.js", update)
    finally:
        ws.close()


def _try_ws():
    try:
        return WsClient(9274, timeout=5)
    except OSError:
        return None


# ---------------------------------------------------------------- main

JOURNEYS = {
    # name: (journey, needs namespaces of its own, starts the program itself, needs the HTTPS stand-ins)
    "keys": (journey_keys, False, False, False),
    "shortcut": (journey_shortcut, False, False, False),
    "links": (journey_links, True, True, True),
    "ai": (journey_ai, True, True, True),
    "flavours": (journey_flavours, False, False, False),
    "bridge": (journey_bridge, True, True, False),
    "update": (journey_update, True, True, True),
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--journey", required=True, choices=sorted(JOURNEYS))
    ap.add_argument("--signing-key", help="the update journey's signing key")
    ap.add_argument("--shipped-binary", help="the program as shipped, which must refuse the journey's update")
    a = ap.parse_args()
    missing = available()
    if missing or not shutil.which("WebKitWebDriver"):
        print(f"SKIP: {missing or 'WebKitWebDriver'} is not installed")
        return SKIP
    journey, needs_isolation, starts_itself, needs_tls = JOURNEYS[a.journey]
    isolated = isolate()
    if needs_isolation and not isolated:
        print("SKIP: this journey needs network and mount namespaces of its own (unshare)")
        return SKIP
    j = Journey(a.binary, isolated)
    j.signing_key = a.signing_key
    j.shipped_binary = a.shipped_binary

    def body():
        if not starts_itself:
            j.start()
        if needs_tls:
            journey(j, Tls(j.root))
        else:
            journey(j)
    return j.run(a.journey, body)


if __name__ == "__main__":
    sys.exit(main())
