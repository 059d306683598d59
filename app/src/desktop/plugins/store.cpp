// The key-value store group: the page's files in the data folder, saved on
// request and once more when the window closes.
#include <webkit2/webkit2.h>

#include <memory>

#include "desktop/plugins/plugins.h"
#include "desktop/plugins/store_files.h"

namespace tb::desktop {

namespace {

// The page merges its settings writes and sends them once input settles, so
// a window closed in that moment would lose the last edit. The page names
// this function; it resolves when every waiting write has been answered.
constexpr const char* kFlushScript =
    "if (typeof window.__tavelbrookFlushSettings === 'function') await window.__tavelbrookFlushSettings();";
// A page that hangs must not hold the window open.
constexpr gint64 kFlushWaitUs = 2 * G_USEC_PER_SEC;

WebKitWebView* find_web_view(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  WebKitWebView* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* c = children; c && !found; c = c->next) found = find_web_view(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

// Asks the page to send its waiting writes and turns the main loop until it
// has: their messages reach the bridge, are handled on workers and answered
// through the main loop, all while the window still stands.
void flush_page(GtkWindow* window) {
  WebKitWebView* view = find_web_view(GTK_WIDGET(window));
  if (!view) return;
  auto done = std::make_shared<bool>(false);
  // The callback may come after the wait gave up; it owns its own reference.
  auto* held = new std::shared_ptr<bool>(done);
  webkit_web_view_call_async_javascript_function(
      view, kFlushScript, -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<bool>> flag(static_cast<std::shared_ptr<bool>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        **flag = true;
      },
      held);
  const gint64 deadline = g_get_monotonic_time() + kFlushWaitUs;
  GMainContext* context = g_main_context_default();
  while (!*done && g_get_monotonic_time() < deadline) {
    if (!g_main_context_iteration(context, FALSE)) g_usleep(1000);
  }
}

class StorePlugin : public Plugin {
 public:
  explicit StorePlugin(PluginHost& host) : host_(host) {}
  const char* group() const override { return "store"; }

  void handle(const std::string& command, const Json& args, ReplyFn reply) override {
    reply(files().handle(command, args));
  }

  void window_closing(GtkWindow* window) override {
    flush_page(window);
    std::lock_guard lock(mutex_);
    if (files_) files_->save_all();
  }

 private:
  StoreFiles& files() {
    std::lock_guard lock(mutex_);
    if (!files_) files_ = std::make_unique<StoreFiles>(host_.data_dir());
    return *files_;
  }

  PluginHost& host_;
  std::mutex mutex_;
  std::unique_ptr<StoreFiles> files_;
};

}  // namespace

std::unique_ptr<Plugin> make_store_plugin(PluginHost& host) { return std::make_unique<StorePlugin>(host); }

}  // namespace tb::desktop
