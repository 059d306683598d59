"""Real X input for the end-to-end journeys: XTest through `xdotool`.

A journey starts its own Xvfb display (`PrivateDisplay`), so journeys run
side by side without covering each other's windows, finds the program's
window (`Window`), and presses keys, types and clicks there the way a person
does. Where a click lands is worked out from the page itself: the pointer is
moved once over the web view and the page reports where it saw it, which
gives the exact offset between screen and page coordinates whatever the
window decorations and the menu bar take.

Everything waits for a condition with a deadline; nothing sleeps a fixed
time and hopes.
"""
import os
import shutil
import subprocess
import tempfile
import time

XDOTOOL = "xdotool"


class XInputError(Exception):
    pass


def poll(probe, timeout, interval=0.1, passing=()):
    """Calls `probe` until it returns a true value or `timeout` seconds pass;
    returns the last value. Errors of the types in `passing` count as "not
    yet" (the last one is returned if time runs out on it)."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            last = probe()
        except passing as e:
            last = e
        if (last and not isinstance(last, Exception)) or time.monotonic() > deadline:
            return last
        time.sleep(interval)


def wait_for(what, probe, timeout=20.0, interval=0.05, error=None):
    """Like `poll`, but raises `error` (XInputError by default) naming `what`
    when time runs out."""
    error = error or XInputError
    last = poll(probe, timeout, interval, (XInputError, error))
    if not last or isinstance(last, Exception):
        raise error(f"timed out waiting for {what} (last: {last!r})")
    return last


def available():
    """The tools real input needs, or the name of the first one missing."""
    for tool in (XDOTOOL, "Xvfb", "xwininfo", "xclip"):
        if not shutil.which(tool):
            return tool
    return None


class PrivateDisplay:
    """An Xvfb server of the journey's own. Xvfb itself picks a free display
    number and tells it through -displayfd once it accepts clients.

    -noreset: by default the server resets when its last client leaves, and a
    program that connects during that reset is accepted but never served (it
    waits in XOpenDisplay for good). A journey that ends the program and
    starts it again would meet exactly that.
    -r: no key autorepeat. On a loaded machine the release of a key can come
    later than the repeat delay, and the key would repeat into the next one
    (a held Control turning Delete into Ctrl+Delete)."""

    def __init__(self, width=1600, height=1000):
        # On a heavily loaded machine, with other servers starting beside
        # it, an Xvfb has ended without reporting a display: it is started
        # again, and what the last one printed goes into the error.
        said = b""
        for _ in range(3):
            number, said = self._start(width, height)
            if number is not None:
                break
        else:
            raise XInputError("Xvfb did not report a display: " + said.decode(errors="replace")[-400:])
        self.name = f":{number}"

    def _start(self, width, height):
        read_fd, write_fd = os.pipe()
        with tempfile.TemporaryFile() as err:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
                 "-nolisten", "tcp", "-noreset", "-r"],
                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=err)
            os.close(write_fd)
            number = b""
            with os.fdopen(read_fd, "rb") as f:
                while not number.endswith(b"\n"):
                    chunk = f.read(1)
                    if not chunk:
                        break
                    number += chunk
            if number.strip().isdigit():
                return number.strip().decode(), b""
            self.proc.kill()
            self.proc.wait()
            err.seek(0)
            return None, err.read()

    def env(self, base):
        out = dict(base)
        out["DISPLAY"] = self.name
        out.pop("WAYLAND_DISPLAY", None)
        return out

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class X:
    """xdotool and friends on one display."""

    def __init__(self, display):
        self.display = display

    def run(self, *args, timeout=30, check=True):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        out = subprocess.run(list(args), env=env, capture_output=True, text=True, timeout=timeout)
        if check and out.returncode != 0:
            raise XInputError(f"{' '.join(args)}: {out.stderr.strip() or out.returncode}")
        return out.stdout

    def xdo(self, *args, **kw):
        return self.run(XDOTOOL, *args, **kw)

    # Keys go to whichever window has the X input focus, as a person's do.
    def key(self, *combos):
        """Presses each combination in turn, e.g. key("ctrl+z", "ctrl+shift+z")."""
        self.xdo("key", "--delay", "40", *combos)

    def type(self, text):
        """Types ASCII text key by key. xdotool types any other character by
        remapping a spare key code for it, and the program may read the key
        before it has read the new map (it then inserts the wrong character,
        or none, on a loaded machine): such text goes in with `paste`."""
        if not text.isascii():
            raise XInputError(f"type() takes ASCII only, paste {text!r} instead")
        self.xdo("type", "--delay", "30", "--", text)

    def paste(self, text):
        """Puts `text` on the clipboard and presses Ctrl+V, as a person pastes.
        Ctrl+V goes only once the clipboard holds it. The caller waits for
        the pasted text to arrive (the page reads the clipboard
        asynchronously)."""
        self.hold_clipboard(text)
        self.key("ctrl+v")

    def hold_clipboard(self, text):
        """Puts `text` on the clipboard and returns once it is there. An xclip
        of ours holds the clipboard, as another program would, until the next
        text or the end of the display."""
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        if getattr(self, "clipboard", None):
            self.clipboard.terminate()
            self.clipboard.wait(10)
        self.clipboard = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"], env=env,
                                          stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.clipboard.stdin.write(text.encode())
        self.clipboard.stdin.close()
        wait_for("xclip to own the clipboard", lambda: "UTF8_STRING" in self.run(
            "xclip", "-o", "-selection", "clipboard", "-t", "TARGETS", check=False), 30, 0.1)

    def focused_window(self):
        out = self.xdo("getwindowfocus", check=False).strip()
        return int(out) if out.isdigit() else None

    def pointer(self):
        vals = dict(line.split("=", 1) for line in self.xdo("getmouselocation", "--shell").split())
        return int(vals["X"]), int(vals["Y"])

    def move(self, x, y):
        # --sync waits for the pointer to arrive, and one already there never
        # does: xdotool would wait for good.
        if self.pointer() == (int(x), int(y)):
            return
        self.xdo("mousemove", "--sync", str(int(x)), str(int(y)))

    def click_at(self, x, y, button=1):
        self.move(x, y)
        self.xdo("click", str(button))

    def drag(self, start, end, steps=12, button=1):
        """Presses at `start`, moves in steps (drag-and-drop code needs to see
        the pointer travel) and lets go at `end`."""
        (x0, y0), (x1, y1) = start, end
        self.move(x0, y0)
        self.xdo("mousedown", str(button))
        for i in range(1, steps + 1):
            self.move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)
        self.xdo("mouseup", str(button))

    def windows_named(self, name):
        out = self.xdo("search", "--onlyvisible", "--name", name, check=False)
        return [int(w) for w in out.split()]

    def stacking(self):
        """Top-level windows of the root, lowest first, as X stacks them
        (xwininfo lists them highest first)."""
        ids = []
        for line in self.run("xwininfo", "-root", "-children").splitlines():
            line = line.strip()
            if line.startswith("0x"):
                ids.append(int(line.split()[0], 16))
        return ids[::-1]

    def is_top(self, window):
        """True when `window` (or its frame) is the highest mapped top-level."""
        mapped = [w for w in self.stacking() if self._viewable(w)]
        if not mapped:
            return False
        return mapped[-1] == window or self._frame_of(window) == mapped[-1]

    def _viewable(self, window):
        out = self.run("xwininfo", "-id", str(window), check=False)
        return "IsViewable" in out

    def _frame_of(self, window):
        out = self.run("xwininfo", "-id", str(window), "-tree", check=False)
        for line in out.splitlines():
            if line.strip().startswith("Parent window id:"):
                return int(line.split(":")[1].split()[0], 16)
        return None


class Window:
    """The program's main window on a display, with page-to-screen mapping
    through a WebDriver session."""

    def __init__(self, x, session, title="TavelBrook", timeout=30):
        self.x = x
        self.session = session
        self.id = wait_for(f"a window named {title}", lambda: (x.windows_named(title) or [None])[-1], timeout)
        self._offset = None

    def focus(self):
        """Gives the window the X input focus and waits until it has it."""
        self.x.xdo("windowraise", str(self.id), check=False)

        def focused():
            if self.x.focused_window() == self.id:
                return True
            self.x.xdo("windowfocus", str(self.id), check=False)
            return False
        wait_for("the window to take the focus", focused, 15, 0.1)
        wait_for("the page to see the focus", lambda: self.session.execute("return document.hasFocus()"), 15)

    def geometry(self):
        vals = dict(line.split("=", 1) for line in self.x.xdo("getwindowgeometry", "--shell", str(self.id)).split())
        return int(vals["X"]), int(vals["Y"]), int(vals["WIDTH"]), int(vals["HEIGHT"])

    def page_offset(self):
        """Screen position of the page's (0, 0): the pointer is moved over
        the lower middle of the window and the page says where it is."""
        if self._offset:
            return self._offset
        self.session.execute("""
window.__tbPointer = null;
if (!window.__tbPointerHooked) {
  window.__tbPointerHooked = true;
  addEventListener('mousemove', e => { window.__tbPointer = [e.clientX, e.clientY, e.screenX, e.screenY]; },
                   true);
}""")
        wx, wy, ww, wh = self.geometry()
        inner_w, inner_h = self.session.execute("return [innerWidth, innerHeight]")
        # A point inside the web view whatever sits above it, moved to twice
        # so the page sees a real motion.
        px, py = wx + ww // 2, wy + wh - min(inner_h, wh) // 3
        for dx in (0, 3):
            self.x.move(px + dx, py)
        seen = wait_for("the page to see the pointer",
                        lambda: self.session.execute("return window.__tbPointer"), 10)
        self._offset = (px + 3 - seen[0], py - seen[1])
        return self._offset

    def to_screen(self, client_x, client_y):
        ox, oy = self.page_offset()
        return ox + client_x, oy + client_y

    def element_center(self, css, index=0):
        """Screen coordinates of the middle of the `index`th element matching
        `css`, scrolled into view first. Of an element taller than the box
        that scrolls it, the middle of the part the box shows: where a
        person would click."""
        rect = wait_for(f"element {css}", lambda: self.session.execute("""
const el = document.querySelectorAll(arguments[0])[arguments[1]];
if (!el) return null;
el.scrollIntoView({block: 'nearest', inline: 'nearest'});
const r = el.getBoundingClientRect();
let [l, t, rr, b] = [Math.max(r.left, 0), Math.max(r.top, 0), Math.min(r.right, innerWidth), Math.min(r.bottom, innerHeight)];
for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
  const s = getComputedStyle(a);
  if (!/(auto|scroll|hidden|clip)/.test(s.overflowX + s.overflowY)) continue;
  const q = a.getBoundingClientRect();
  l = Math.max(l, q.left + a.clientLeft); t = Math.max(t, q.top + a.clientTop);
  rr = Math.min(rr, q.left + a.clientLeft + a.clientWidth); b = Math.min(b, q.top + a.clientTop + a.clientHeight);
}
return rr > l && b > t ? [(l + rr) / 2, (t + b) / 2] : null;""", css, index), 15)
        return self.to_screen(*rect)

    def click(self, css, index=0, button=1):
        self.x.click_at(*self.element_center(css, index), button=button)

    def drag(self, from_css, to_css, from_index=0, to_index=0):
        self.x.drag(self.element_center(from_css, from_index), self.element_center(to_css, to_index))
