#include "desktop/window.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "desktop/assets.h"
#include "desktop/plugins/plugins.h"
#include "desktop/window_icon.h"

namespace tb::desktop {
namespace {

// Only the app's own pages are shown; web links open in the default browser
// through the shell plug-in, never inside the window.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri ? uri : "";
  const bool own = is_app_uri(target);
  // about:blank and srcdoc frames inherit the page's origin.
  const bool inherits = target == "about:blank" || target == "about:srcdoc";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && (own || inherits)) return FALSE;
  // A test run may name one foreign origin it serves itself, to show that
  // such a page gets no command; never set outside the tests.
  const char* allowed = g_getenv("TAVELBROOK_TEST_ALLOW_ORIGIN");
  if (allowed && *allowed && g_strcmp0(g_getenv("TAVELBROOK_TEST_HOOKS"), "1") == 0 &&
      target.rfind(std::string(allowed) + "/", 0) == 0 && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return FALSE;
  std::fprintf(stderr, "window: refused navigation to %s\n", target.c_str());
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The page may use the microphone for dictation, and nothing else: a
// request for the microphone alone from the app's own page is granted, every
// other permission (camera, screen, location, ...) is refused.
gboolean decide_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  const bool own_page = uri && is_app_uri(uri);
  if (own_page && WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_audio_device(media) &&
        !webkit_user_media_permission_is_for_video_device(media) &&
        !webkit_user_media_permission_is_for_display_device(media)) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
  }
  webkit_permission_request_deny(request);
  return TRUE;
}

std::string app_dir(const char* base) { return (std::filesystem::path(base) / "tavelbrook").string(); }

// Whether the machine has a GPU render node for WebKit's compositor to draw
// with. Without one (a virtual machine, a remote or headless display) the
// compositor's OpenGL is Mesa's software renderer, and each frame of the
// window costs tens of milliseconds more than WebKit's own software
// painting: a keystroke into a text with ten thousand matches shown took
// about 60 ms to appear instead of 30.
bool has_render_node() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

}  // namespace

WebKitWebContext* create_web_context(const BuiltInConfiguration& config, bool automation) {
  const std::string data = app_dir(g_get_user_data_dir()) + "/webview";
  const std::string cache = app_dir(g_get_user_cache_dir()) + "/webview";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  register_app_scheme(context, config);
  if (automation) webkit_web_context_set_automation_allowed(context, TRUE);
  return context;
}

namespace {

// Set once the page's process has ended too often to load the page again:
// keys then go straight to the menu bar, so Ctrl+Q still quits.
bool page_gone = false;

// The page's process may end under the window (killed for memory, a
// crash). A view left without one paints nothing and takes every key
// without giving it back, so not even Ctrl+Q works: the page is loaded
// again, and the pattern and the rest come back from page storage. A page
// whose process ends a third time within a minute is not loaded again.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  constexpr int kReloads = 2;
  constexpr gint64 kWithin = 60 * G_USEC_PER_SEC;
  static gint64 ended[kReloads] = {0, 0};
  const gint64 now = g_get_monotonic_time();
  const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "went over its memory limit" : "ended";
  if (ended[0] != 0 && now - ended[0] < kWithin) {
    std::fprintf(stderr, "tavelbrook: the page's process %s again within a minute; the page is not loaded again\n",
                 why);
    page_gone = true;
    // The last frame stays painted and looks alive: say that it is not,
    // and let the window go when the message is closed.
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWindow* window = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
    const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
    GtkWidget* dialog = gtk_message_dialog_new(window, flags, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE,
                                               "TavelBrook's window stopped working");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(dialog),
        "Its page ended three times within a minute. What was saved comes back when you start TavelBrook again.");
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer w) {
                       gtk_widget_destroy(GTK_WIDGET(d));
                       if (w) gtk_window_close(GTK_WINDOW(w));
                     }),
                     window);
    gtk_widget_show(dialog);
    return;
  }
  ended[0] = ended[1];
  ended[1] = now;
  std::fprintf(stderr, "tavelbrook: the page's process %s; loading the page again\n", why);
  webkit_web_view_reload(view);
}

}  // namespace

WebKitWebView* create_web_view(WebKitWebContext* context, WebKitUserContentManager* content, bool automation) {
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "is-controlled-by-automation", automation ? TRUE : FALSE,
                                            nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Dictation records from the microphone; media streams are off by default.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  // The toolbar's Paste button reads the clipboard from the page, through
  // WebKit's paste command. WebKit refuses a page's read of what another
  // program copied unless the page may reach the clipboard; only the app's
  // own page is ever shown here (decide_policy keeps navigation on it), so
  // it may.
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  // WebKit's own switches (WEBKIT_DISABLE_COMPOSITING_MODE and the like) are left to decide where set.
  if (!g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE") && !g_getenv("WEBKIT_FORCE_COMPOSITING_MODE") && !has_render_node())
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Under the test hooks the page gets WebKit's mock microphone, which plays
  // a steady tone, so a dictation journey runs on a machine with no sound card.
  if (g_strcmp0(g_getenv("TAVELBROOK_TEST_HOOKS"), "1") == 0)
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(decide_permission), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  return view;
}

namespace {

// The page's keys come first. GTK's own order runs the menu bar's
// accelerators before the focused widget sees a key, which would take Ctrl+Z,
// Ctrl+C, Ctrl+1 and the rest from the page and Ctrl+A or Ctrl+Shift+Z from
// its text fields. The web view takes every key, lets the page and its
// editing have it, and hands back the same event when neither used it; only
// then do the accelerators (and the window's own key bindings) get it, so
// menu keys the page leaves alone still work.
//
// A key nobody uses (Control alone, say) then goes on to the window's own
// handling, which gives it to the focused web view once more. The page
// would get it a second time, leave it alone again, WebKit would hand it
// back again, and the page saw that key pressed and repeating without end.
// The web view keeps out the event WebKit has just handed back.
const GdkEventKey* handed_back = nullptr;

// An accelerator written with Shift names the key pressed with it
// ("<Control><Shift>0"), but with Shift held the event carries the key's
// shifted symbol (parenright on a US keyboard, equal on a German one, where
// "<Control>equal" is another item), and GTK's lookup never matches it; on a
// French keyboard, whose digits need Shift, GTK takes "<Control>0" for it.
// So a key pressed with Shift is first looked up among the accelerators
// written with Shift: by the symbol the same key gives without Shift,
// whatever the layout, then by the symbol it gave. Where "?" is Shift+/,
// Control+Shift+/ thus runs the item written "Shift+/" rather than the one
// written "?", which keeps its key on layouts where "?" lies elsewhere.
gboolean activate_shift_accelerator(GtkWindow* window, GdkEventKey* event) {
  const auto mods = static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
  if (!(mods & GDK_SHIFT_MASK)) return FALSE;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(GTK_WIDGET(window)));
  const auto unshifted = static_cast<GdkModifierType>(event->state & ~(GDK_SHIFT_MASK | GDK_LOCK_MASK));
  guint base = 0;
  if (gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, unshifted, event->group, &base, nullptr,
                                          nullptr, nullptr) &&
      gtk_accel_groups_activate(G_OBJECT(window), gdk_keyval_to_lower(base), mods))
    return TRUE;
  return gtk_accel_groups_activate(G_OBJECT(window), gdk_keyval_to_lower(event->keyval), mods);
}

gboolean page_keys_first(GtkWidget* widget, GdkEventKey* event, gpointer) {
  GtkWindow* window = GTK_WINDOW(widget);
  handed_back = nullptr;
  if (!page_gone && gtk_window_propagate_key_event(window, event)) return TRUE;
  handed_back = event;
  if (activate_shift_accelerator(window, event)) return TRUE;
  if (gtk_window_activate_key(window, event)) return TRUE;
  return gtk_bindings_activate_event(G_OBJECT(window), event);
}

gboolean keep_handed_back_out(GtkWidget*, GdkEventKey* event, gpointer) {
  return event == handed_back ? TRUE : FALSE;
}

}  // namespace

MainWindow create_main_window(GtkApplication* app, const BuiltInConfiguration& config, WebKitWebView* view) {
  const WindowConfiguration& wc = config.window;
  MainWindow w;
  install_default_window_icon();
  w.window = GTK_WINDOW(gtk_application_window_new(app));
  gtk_window_set_title(w.window, wc.title.c_str());
  gtk_window_set_default_size(w.window, wc.width, wc.height);
  g_signal_connect(w.window, "key-press-event", G_CALLBACK(page_keys_first), nullptr);
  g_signal_connect(view, "key-press-event", G_CALLBACK(keep_handed_back_out), nullptr);

  // The nearest Linux form of a title bar the page extends under: one slim
  // header bar that carries the window buttons on the left and the menu bar,
  // with no title text drawn (the window title still names the program).
  GtkWidget* header = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(header), "close,minimize,maximize:");
  if (wc.hidden_title) gtk_header_bar_set_custom_title(GTK_HEADER_BAR(header), gtk_label_new(nullptr));
  w.menu_slot = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_header_bar_pack_start(GTK_HEADER_BAR(header), w.menu_slot);
  gtk_window_set_titlebar(w.window, header);

  // See-through only where a compositor can show what lies behind; on a
  // plain X server an alpha window would show black.
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(w.window));
  if (wc.transparent && gdk_screen_is_composited(screen)) {
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(GTK_WIDGET(w.window), rgba);
      gtk_widget_set_app_paintable(GTK_WIDGET(w.window), TRUE);
      GdkRGBA clear = {0, 0, 0, 0};
      webkit_web_view_set_background_color(view, &clear);
    }
  }

  w.view = view;
  // Sizes are the content's, as for the default size (GTK counts neither the
  // title bar nor the decoration's shadow in them).
  gtk_widget_set_size_request(GTK_WIDGET(view), wc.min_width, wc.min_height);
  gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(view));
  // The page (or a WebDriver) closing its view closes the window the usual
  // way, so the plug-ins see it closing.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer window) {
                     gtk_window_close(GTK_WINDOW(window));
                   }),
                   w.window);
  gtk_widget_show_all(header);
  gtk_widget_show(GTK_WIDGET(view));
  return w;
}

void install_menu_bar(MainWindow& w, MenuBar bar) {
  if (w.menu.bar) {
    gtk_container_remove(GTK_CONTAINER(w.menu_slot), w.menu.bar);
    gtk_widget_destroy(w.menu.bar);
    g_object_unref(w.menu.bar);
    gtk_window_remove_accel_group(w.window, w.menu.accels);
    g_object_unref(w.menu.accels);
  }
  w.menu = bar;
  gtk_box_pack_start(GTK_BOX(w.menu_slot), bar.bar, FALSE, FALSE, 0);
  gtk_window_add_accel_group(w.window, bar.accels);
  gtk_widget_show_all(w.menu_slot);
}

void show_look_before_page(MainWindow& w, const std::string& look) {
  const bool dark = look == "dark";
  set_chrome_look(dark);
  GdkRGBA background;
  webkit_web_view_get_background_color(w.view, &background);
  // A see-through window shows what lies behind it, whatever the look.
  if (!dark || background.alpha == 0) return;
  // The dark look's window background (--bg-app).
  const GdkRGBA page = {0x1c / 255.0, 0x1f / 255.0, 0x20 / 255.0, 1.0};
  webkit_web_view_set_background_color(w.view, &page);
}

}  // namespace tb::desktop
