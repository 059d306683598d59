// The window group: read-only queries about the main window, the maximise
// toggle, the four actions the page may take (focus, show, unminimise,
// start a drag) and the look of the window's own title bar and menus. Sizes
// and positions are in logical pixels.
//
//   title -> text; scale_factor -> number; inner_size, outer_size -> {width, height}
//   inner_position, outer_position, cursor_position -> {x, y}
//   is_fullscreen, is_minimized, is_maximized, is_focused, is_decorated, is_resizable,
//   is_maximizable, is_minimizable, is_closable, is_visible, is_enabled, is_always_on_top -> bool
//   theme -> "light" | "dark"; get_all_windows -> ["main"]
//   current_monitor, primary_monitor -> {name, x, y, width, height, scaleFactor} | null
//   available_monitors -> [monitor]
//   internal_toggle_maximize, set_focus, show, unminimize, start_dragging -> null
//   set_theme {value: "light" | "dark" | null} -> null
#include "desktop/plugins/plugins.h"
#include "desktop/plugins/support.h"

namespace tb::desktop {

namespace {

Json monitor_json(GdkMonitor* m) {
  if (!m) return nullptr;
  GdkRectangle r;
  gdk_monitor_get_geometry(m, &r);
  const char* model = gdk_monitor_get_model(m);
  return Json{{"name", model ? model : ""}, {"x", r.x}, {"y", r.y}, {"width", r.width},
              {"height", r.height}, {"scaleFactor", gdk_monitor_get_scale_factor(m)}};
}

GdkWindowState state_of(GtkWindow* w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

}  // namespace

// Adwaita draws its dark variant for an application that prefers it.
void set_chrome_look(std::optional<bool> dark) {
  constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";
  GtkSettings* settings = gtk_settings_get_default();
  if (!dark) {
    gtk_settings_reset_property(settings, kPreferDark);
    return;
  }
  g_object_set(settings, kPreferDark, *dark ? TRUE : FALSE, nullptr);
}

namespace {

// The title bar's and menus' look: "dark" or "light" as the page shows,
// null for the desktop's own.
Reply set_theme(const Json& args) {
  const auto value = args.find("value");
  if (value == args.end() || value->is_null()) {
    set_chrome_look(std::nullopt);
    return ok();
  }
  if (*value != "dark" && *value != "light")
    return fail("window.set_theme: expected \"light\", \"dark\" or null, got " + value->dump());
  set_chrome_look(*value == "dark");
  return ok();
}

Reply run(const std::string& command, const Json& args, GtkWindow* w) {
  GtkWidget* widget = GTK_WIDGET(w);
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (command == "get_all_windows") return ok(Json::array({"main"}));
  if (command == "title") {
    const char* t = gtk_window_get_title(w);
    return ok(t ? t : "");
  }
  if (command == "scale_factor") return ok(gtk_widget_get_scale_factor(widget));
  if (command == "inner_size") {
    return ok(Json{{"width", gtk_widget_get_allocated_width(widget)},
                   {"height", gtk_widget_get_allocated_height(widget)}});
  }
  if (command == "outer_size") {
    GdkRectangle r{0, 0, 0, 0};
    if (gdk) gdk_window_get_frame_extents(gdk, &r);
    return ok(Json{{"width", r.width}, {"height", r.height}});
  }
  if (command == "inner_position" || command == "outer_position") {
    int x = 0, y = 0;
    if (gdk && command == "inner_position") {
      gdk_window_get_origin(gdk, &x, &y);
    } else if (gdk) {
      GdkRectangle r;
      gdk_window_get_frame_extents(gdk, &r);
      x = r.x;
      y = r.y;
    }
    return ok(Json{{"x", x}, {"y", y}});
  }
  if (command == "cursor_position") {
    int x = 0, y = 0;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
    return ok(Json{{"x", x}, {"y", y}});
  }
  GdkWindowState s = state_of(w);
  if (command == "is_fullscreen") return ok((s & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  if (command == "is_minimized") return ok((s & GDK_WINDOW_STATE_ICONIFIED) != 0);
  if (command == "is_maximized") return ok(gtk_window_is_maximized(w) != 0);
  if (command == "is_focused") return ok(gtk_window_is_active(w) != 0);
  if (command == "is_decorated") return ok(gtk_window_get_decorated(w) != 0);
  if (command == "is_resizable" || command == "is_maximizable") return ok(gtk_window_get_resizable(w) != 0);
  if (command == "is_minimizable") return ok(true);
  if (command == "is_closable") return ok(gtk_window_get_deletable(w) != 0);
  if (command == "is_visible") return ok(gtk_widget_get_visible(widget) != 0);
  if (command == "is_enabled") return ok(gtk_widget_get_sensitive(widget) != 0);
  if (command == "is_always_on_top") return ok((s & GDK_WINDOW_STATE_ABOVE) != 0);
  if (command == "theme") {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return ok(dark ? "dark" : "light");
  }
  if (command == "current_monitor") {
    return ok(gdk ? monitor_json(gdk_display_get_monitor_at_window(display, gdk)) : Json(nullptr));
  }
  if (command == "primary_monitor") {
    GdkMonitor* m = gdk_display_get_primary_monitor(display);
    if (!m && gdk_display_get_n_monitors(display) > 0) m = gdk_display_get_monitor(display, 0);
    return ok(monitor_json(m));
  }
  if (command == "available_monitors") {
    Json all = Json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
      all.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return ok(std::move(all));
  }
  if (command == "internal_toggle_maximize") {
    if (gtk_window_is_maximized(w)) gtk_window_unmaximize(w);
    else gtk_window_maximize(w);
    return ok();
  }
  if (command == "set_theme") return set_theme(args);
  if (command == "set_focus") {
    gtk_window_present(w);
    return ok();
  }
  if (command == "show") {
    gtk_widget_show(widget);
    return ok();
  }
  if (command == "unminimize") {
    gtk_window_deiconify(w);
    return ok();
  }
  if (command == "start_dragging") {
    // The page asks after the button went down, so there is no GDK event to
    // hand over: take the pointer's position now and the left button.
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(w, 1, x, y, GDK_CURRENT_TIME);
    return ok();
  }
  return fail("window." + command + " not allowed");
}

class WindowPlugin : public Plugin {
 public:
  explicit WindowPlugin(PluginHost& host) : host_(host) {}
  const char* group() const override { return "window"; }

  void handle(const std::string& command, const Json& args, ReplyFn reply) override {
    host_.run_on_main([this, command, args, reply] {
      GtkWindow* w = host_.main_window();
      if (!w) return reply(fail("the window does not exist yet"));
      reply(run(command, args, w));
    });
  }

 private:
  PluginHost& host_;
};

}  // namespace

std::unique_ptr<Plugin> make_window_plugin(PluginHost& host) { return std::make_unique<WindowPlugin>(host); }

}  // namespace tb::desktop
