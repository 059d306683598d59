// The window-state group: keeps the main window's size, position and
// maximised flag in ".window-state.json". Restored when the window is
// created; saved when it closes and, half a second after the last change,
// while it is moved or resized (so a crash loses at most that half second).
#include <algorithm>

#include "desktop/plugins/plugins.h"
#include "desktop/plugins/support.h"
#include "desktop/plugins/window_state_file.h"

namespace tb::desktop {

namespace {

constexpr guint kSaveDelayMs = 500;

// GTK's signals only restart a timer; the timer, the closing window and the save command all end
// in save(), which refreshes normal_ through track() before writing it.
class WindowStatePlugin : public Plugin {
 public:
  explicit WindowStatePlugin(PluginHost& host) : host_(host) {}
  ~WindowStatePlugin() override {
    // The pending timeout holds a plain pointer to this object and must not outlive it.
    if (timer_) g_source_remove(timer_);
  }
  const char* group() const override { return "window-state"; }

  void handle(const std::string& command, const Json&, ReplyFn reply) override {
    if (command == "filename") return reply(ok(kWindowStateFile));
    if (command == "save_window_state" || command == "restore_state") {
      // GTK may be used only from the main thread, so the work and its reply run there.
      host_.run_on_main([this, command, reply] {
        GtkWindow* w = host_.main_window();
        if (!w) return reply(fail("the window does not exist yet"));
        if (command == "restore_state") {
          restore(w);
          return reply(ok());
        }
        auto err = save(w);
        reply(err ? fail(*err) : ok());
      });
      return;
    }
    reply(fail("window-state." + command + " not allowed"));
  }

  void window_created(GtkWindow* w) override {
    // Restored before the signals are connected, so normal_ holds the saved placement by the time
    // a change can schedule a save.
    restore(w);
    g_signal_connect(w, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(w, "window-state-event", G_CALLBACK(on_state), this);
  }

  void window_closing(GtkWindow* w) override {
    // The save below covers the pending one, and a timer left running could fire after the window
    // is gone.
    if (timer_) {
      g_source_remove(timer_);
      timer_ = 0;
    }
    if (auto err = save(w)) log_line("window-state", *err);
  }

 private:
  void restore(GtkWindow* w) {
    auto state = load_window_state(host_.data_dir(), host_.configuration().window.label);
    if (!state) return;
    const auto& cfg = host_.configuration().window;
    // A saved size below the configured minimum is raised to it: width 500 with a minimum of 800
    // gives 800.
    gtk_window_resize(w, std::max(state->width, cfg.min_width), std::max(state->height, cfg.min_height));
    if (state->x && state->y && on_some_monitor(w, *state->x, *state->y)) {
      gtk_window_move(w, *state->x, *state->y);
    }
    // Maximised last, so the size and position set above are what the window returns to.
    if (state->maximized) gtk_window_maximize(w);
    // Without this, a save made while the window is still maximised would have no size to keep,
    // since track() skips reading one then.
    normal_ = *state;
  }

  // A position saved on a monitor that is gone would put the window where
  // nobody can reach it; the window system's own placement is better then.
  static bool on_some_monitor(GtkWindow* w, int x, int y) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
      GdkRectangle r;
      gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &r);
      // Tests the window's top left corner, with a margin of 40 pixels. On a 1920 by 1080 monitor
      // at 0,0 it accepts x from -39 to 1879 and y from 0 to 1039.
      if (x + 40 > r.x && x < r.x + r.width - 40 && y >= r.y && y < r.y + r.height - 40) return true;
    }
    return false;
  }

  void track(GtkWindow* w) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
    bool maximized = gdk && (gdk_window_get_state(gdk) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN));
    // The local flag above also covers fullscreen, but the saved one does not: a fullscreen window
    // keeps its earlier size without being recorded as maximised on that account.
    normal_.maximized = gtk_window_is_maximized(w);
    if (maximized) return;  // keep the size to return to
    int width = 0, height = 0, x = 0, y = 0;
    gtk_window_get_size(w, &width, &height);
    gtk_window_get_position(w, &x, &y);
    if (width > 0 && height > 0) {
      normal_.width = width;
      normal_.height = height;
      normal_.x = x;
      normal_.y = y;
    }
  }

  std::optional<std::string> save(GtkWindow* w) {
    track(w);
    // No usable size has been seen yet: the file stays as it is, and this is not an error.
    if (normal_.width <= 0 || normal_.height <= 0) return std::nullopt;
    return save_window_state(host_.data_dir(), host_.configuration().window.label, normal_);
  }

  void schedule(GtkWindow* w) {
    window_ = w;
    // Each change restarts the delay, so changes at 0, 200 and 400 ms lead to one save at about
    // 900 ms.
    if (timer_) g_source_remove(timer_);
    timer_ = g_timeout_add(kSaveDelayMs, on_timer, this);
  }

  static gboolean on_configure(GtkWidget* w, GdkEvent*, gpointer self) {
    static_cast<WindowStatePlugin*>(self)->schedule(GTK_WINDOW(w));
    // FALSE lets GTK's other handlers see the event too.
    return FALSE;
  }
  static gboolean on_state(GtkWidget* w, GdkEventWindowState*, gpointer self) {
    static_cast<WindowStatePlugin*>(self)->schedule(GTK_WINDOW(w));
    return FALSE;
  }
  static gboolean on_timer(gpointer data) {
    auto* self = static_cast<WindowStatePlugin*>(data);
    // Cleared first, because this source ends on return and its id must not be passed to
    // g_source_remove again.
    self->timer_ = 0;
    if (self->window_) {
      if (auto err = self->save(self->window_)) log_line("window-state", *err);
    }
    return G_SOURCE_REMOVE;
  }

  PluginHost& host_;
  // Size and position date from when the window was last neither maximised nor fullscreen; the
  // maximised flag follows its present state.
  WindowState normal_;
  GtkWindow* window_ = nullptr;
  guint timer_ = 0;
};

}  // namespace

std::unique_ptr<Plugin> make_window_state_plugin(PluginHost& host) {
  return std::make_unique<WindowStatePlugin>(host);
}

}  // namespace tb::desktop
