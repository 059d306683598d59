// The global-shortcut group: system-wide keys grabbed on the X11 root window.
//
//   register {shortcut: "Control+Alt+R"}, unregister {shortcut}
//   event "global-shortcut" {shortcut, state: "Pressed"|"Released"}
//
// Modifiers: Control (also Ctrl, Command, Cmd, CommandOrControl, CmdOrCtrl —
// there is no Command key here), Alt (Option), Shift, Super (Meta). A grab
// that fails (another program holds the key, or a session without X11) is
// not fatal: it is logged on one line and the page gets an error.
#include <gdk/gdkx.h>
#include <X11/Xlib.h>

#include <map>
#include <mutex>

#include "desktop/plugins/plugins.h"
#include "desktop/plugins/support.h"

namespace tb::desktop {

namespace {

// The modifiers are an X11 mask. A keysym of NoSymbol means that no key has been read.
struct Chord {
  unsigned modifiers = 0;
  KeySym keysym = NoSymbol;
};

// Splits the text at each plus: every part but the last must be a modifier, in either case, and
// the last is the key. "Control+Alt+R" gives ControlMask | Mod1Mask and the keysym of r. An
// unknown modifier or key gives nullopt, and so does "Ctrl++", as the plus key has to be written
// by its name, "plus".
std::optional<Chord> parse_chord(const std::string& text) {
  Chord chord;
  size_t start = 0;
  // After a trailing plus, as in "Ctrl+", start equals the size. substr still accepts that and
  // yields an empty part, which is refused below.
  while (start <= text.size()) {
    size_t plus = text.find('+', start);
    std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    std::string lower = part;
    for (char& c : lower) c = static_cast<char>(g_ascii_tolower(c));
    bool last = plus == std::string::npos;
    if (!last) {
      if (lower == "control" || lower == "ctrl" || lower == "command" || lower == "cmd" ||
          lower == "commandorcontrol" || lower == "cmdorctrl")
        chord.modifiers |= ControlMask;
      else if (lower == "alt" || lower == "option")
        chord.modifiers |= Mod1Mask;
      else if (lower == "shift")
        chord.modifiers |= ShiftMask;
      else if (lower == "super" || lower == "meta")
        chord.modifiers |= Mod4Mask;
      else
        return std::nullopt;
      start = plus + 1;
      continue;
    }
    if (part.empty()) return std::nullopt;
    // A single letter is lowered so that R and r mean the same key; Shift counts only when it is
    // named. Longer names such as F5 or space keep their case, because GDK looks them up
    // case-sensitively.
    guint keyval = part.size() == 1 ? gdk_unicode_to_keyval(static_cast<guint32>(g_ascii_tolower(part[0])))
                                    : gdk_keyval_from_name(part.c_str());
    if (keyval == GDK_KEY_VoidSymbol || keyval == 0) return std::nullopt;
    // GDK key values are X11 keysyms, so no conversion is needed.
    chord.keysym = keyval;
    break;
  }
  if (chord.keysym == NoSymbol) return std::nullopt;
  return chord;
}

// Caps Lock and Num Lock must not stop the shortcut: grab with each of them.
constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

class GlobalShortcutPlugin : public Plugin {
 public:
  explicit GlobalShortcutPlugin(PluginHost& host) : host_(host) {}
  const char* group() const override { return "global-shortcut"; }

  void handle(const std::string& command, const Json& args, ReplyFn reply) override {
    auto shortcut = string_arg(args, "shortcut");
    if (!shortcut) return reply(fail("global-shortcut: the argument shortcut must be a text"));
    if (command != "register" && command != "unregister")
      return reply(fail("global-shortcut." + command + " not allowed"));
    host_.run_on_main([this, command, s = *shortcut, reply] {
      reply(command == "register" ? grab(s) : ungrab(s));
    });
  }

 private:
  // Keeps the key code found at registration, so that releasing hits the same key even if the
  // keyboard layout has changed since.
  struct Grab {
    KeyCode keycode;
    unsigned modifiers;
  };

  // For refusals that come from the session or the keyboard, not from the page's text: these are
  // logged as well as answered.
  Reply refuse(const std::string& message) {
    log_line("global-shortcut", message);
    return fail(message);
  }

  Reply grab(const std::string& shortcut) {
    auto chord = parse_chord(shortcut);
    if (!chord) return fail("global-shortcut: cannot read the shortcut " + shortcut);
    // Registering the same text again succeeds without a second grab.
    if (grabs_.count(shortcut)) return ok();
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
      return refuse("cannot register " + shortcut + ": global shortcuts need an X11 session");
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    KeyCode keycode = XKeysymToKeycode(x, chord->keysym);
    if (keycode == 0) return refuse("cannot register " + shortcut + ": no key produces it");
    Window root = DefaultRootWindow(x);
    // A refused XGrabKey is reported later as an X error, which would end the program under GDK's
    // default handler. The trap catches it, and XSync makes the server deal with all the grabs
    // while the trap is still set.
    gdk_x11_display_error_trap_push(display);
    for (unsigned lock : kLockVariants) XGrabKey(x, keycode, chord->modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
    XSync(x, False);
    if (gdk_x11_display_error_trap_pop(display) != 0) {
      gdk_x11_display_error_trap_push(display);
      // Some of the lock variants may have been granted before one failed. All are released so
      // that none stays half held.
      for (unsigned lock : kLockVariants) XUngrabKey(x, keycode, chord->modifiers | lock, root);
      gdk_x11_display_error_trap_pop_ignored(display);
      return refuse("cannot register " + shortcut + ": another program holds it");
    }
    // One filter serves every shortcut and is never removed. It holds a raw pointer to this
    // object, which therefore has to outlive it.
    if (!filter_installed_) {
      gdk_window_add_filter(gdk_get_default_root_window(), on_event, this);
      filter_installed_ = true;
    }
    grabs_[shortcut] = Grab{keycode, chord->modifiers};
    return ok();
  }

  // An unknown shortcut is answered with success, so unregistering twice does no harm.
  Reply ungrab(const std::string& shortcut) {
    auto it = grabs_.find(shortcut);
    if (it == grabs_.end()) return ok();
    GdkDisplay* display = gdk_display_get_default();
    // No X11 test is needed: an entry exists only if grab() got through on an X11 display.
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    gdk_x11_display_error_trap_push(display);
    for (unsigned lock : kLockVariants) XUngrabKey(x, it->second.keycode, it->second.modifiers | lock, DefaultRootWindow(x));
    gdk_x11_display_error_trap_pop_ignored(display);
    grabs_.erase(it);
    return ok();
  }

  static GdkFilterReturn on_event(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<GlobalShortcutPlugin*>(data);
    auto* ev = static_cast<XEvent*>(xevent);
    if (ev->type != KeyPress && ev->type != KeyRelease) return GDK_FILTER_CONTINUE;
    // Drops the lock and mouse button bits. Control+R with Num Lock on arrives as ControlMask |
    // Mod2Mask, becomes ControlMask and so equals the stored mask.
    unsigned state = ev->xkey.state & (ControlMask | Mod1Mask | ShiftMask | Mod4Mask);
    for (const auto& [shortcut, g] : self->grabs_) {
      if (g.keycode == ev->xkey.keycode && g.modifiers == state) {
        self->host_.emit("global-shortcut",
                         Json{{"shortcut", shortcut}, {"state", ev->type == KeyPress ? "Pressed" : "Released"}});
        // Keeps the matched key from going on into GDK's own event handling.
        return GDK_FILTER_REMOVE;
      }
    }
    return GDK_FILTER_CONTINUE;
  }

  PluginHost& host_;
  std::map<std::string, Grab> grabs_;  // main thread only
  bool filter_installed_ = false;
};

}  // namespace

std::unique_ptr<Plugin> make_global_shortcut_plugin(PluginHost& host) {
  return std::make_unique<GlobalShortcutPlugin>(host);
}

}  // namespace tb::desktop
