"""What the window repaints, read from the X server: the DAMAGE extension
reports each rectangle drawn on the screen. A journey uses it to check that
a small change repaints a small part of the window, not all of it.

libX11 and libXdamage come with GTK; they are called through ctypes so that
the journeys need no Python package of their own."""
import ctypes
import ctypes.util

# XDamageReportRawRectangles: every rectangle, as it is drawn.
RAW_RECTANGLES = 0
# XDamageNotifyEvent: type, serial, send_event, display, drawable, damage,
# level, more, timestamp, then the damaged area as an XRectangle.
AREA_OFFSET = 64


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


def _library(name):
    path = ctypes.util.find_library(name)
    if not path:
        raise OSError(f"lib{name} is not installed")
    return ctypes.CDLL(path)


class Damage:
    """Collects the rectangles drawn anywhere on a display from the moment
    it is made; `rectangles()` returns those seen so far, as (x, y, width,
    height) in screen coordinates."""

    def __init__(self, display_name):
        self.x11 = _library("X11")
        self.xdamage = _library("Xdamage")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XPending.argtypes = [ctypes.c_void_p]
        self.x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                       ctypes.POINTER(ctypes.c_int)]
        self.xdamage.XDamageCreate.restype = ctypes.c_ulong
        self.xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.display = self.x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise OSError(f"cannot open display {display_name}")
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not self.xdamage.XDamageQueryExtension(self.display, ctypes.byref(event_base), ctypes.byref(error_base)):
            self.close()
            raise OSError("the X server has no DAMAGE extension")
        self.notify = event_base.value
        root = self.x11.XDefaultRootWindow(self.display)
        self.xdamage.XDamageCreate(self.display, root, RAW_RECTANGLES)
        self.seen = []
        # A new damage object first reports the whole screen, which nothing drew.
        self.clear()

    def rectangles(self):
        self.x11.XSync(self.display, 0)
        event = XEvent()
        while self.x11.XPending(self.display):
            self.x11.XNextEvent(self.display, ctypes.byref(event))
            if event.type == self.notify:
                raw = ctypes.string_at(ctypes.addressof(event) + AREA_OFFSET, 8)
                x, y = int.from_bytes(raw[0:2], "little", signed=True), int.from_bytes(raw[2:4], "little", signed=True)
                self.seen.append((x, y, int.from_bytes(raw[4:6], "little"), int.from_bytes(raw[6:8], "little")))
        return list(self.seen)

    def clear(self):
        self.rectangles()
        self.seen = []

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(self.display)
            self.display = None
