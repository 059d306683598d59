/*
 * Starts the desktop program and ties its parts together on the GTK main loop. start_app strips
 * the program's own switch and hands over to App::run, which starts the editor bridge, creates the
 * plug-ins and the command bridge, fills the configuration and then enters the GTK application.
 * The application's signals do the rest: startup builds the menu bar, while activate and open
 * create the window on first need. Commands may arrive on worker threads, so work on the menu or
 * window is posted to the main loop and the reply is sent from there.
 */
#include "desktop/app.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/assets.h"
#include "desktop/bridge.h"
#include "desktop/main_loop.h"
#include "desktop/menu_bar.h"
#include "desktop/plugins/plugin.h"
#include "desktop/plugins/store_files.h"
#include "desktop/window.h"
#include "main/command_args.h"
#include "main/configuration.h"
#include "main/dispatcher.h"
#include "ws_server/bridge_channel.h"
#include "ws_server/ws_server.h"

namespace tb::desktop {
namespace {

constexpr std::size_t kBridgeChannelCapacity = 64;
constexpr std::size_t kConfigurationStack = 8 * 1024 * 1024;
constexpr const char* kApplicationId = "com.tavelbrook.app";

// For start-up steps the program cannot run without; it ends the process with status 1 and does
// not return.
[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "tavelbrook: fatal: %s\n", message.c_str());
  std::exit(1);
}

// The configuration is built on a thread of its own with an 8 MiB stack, so
// its size never depends on the main thread's stack limit.
BuiltInConfiguration build_configuration_on_own_thread() {
  struct Job {
    BuiltInConfiguration config;
    std::string error;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kConfigurationStack);
  pthread_t thread;
  // The job lives on this function's stack, which holds because the thread is joined before the
  // function returns. Exceptions are turned into text inside the thread: one that left the start
  // routine would end the process without the message that fatal prints.
  const int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        auto* j = static_cast<Job*>(data);
        try {
          j->config = build_configuration();
        } catch (const std::exception& e) {
          j->error = e.what();
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  // This must come before the join, since after a failed create `thread` holds no valid id.
  if (rc != 0) fatal(std::string("cannot create the configuration thread: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  if (!job.error.empty()) fatal("building the configuration failed: " + job.error);
  return std::move(job.config);
}

// Creates the directory on demand, so callers need not check for it first. Mode 0700 keeps a newly
// made one private to the user; one that already exists keeps its mode.
std::filesystem::path ensure_dir(const char* base) {
  std::filesystem::path p = std::filesystem::path(base) / "tavelbrook";
  g_mkdir_with_parents(p.c_str(), 0700);
  return p;
}

// One object plays both host roles: plug-ins reach the window, events and directories through
// PluginHost, and the command bridge reaches the menu through DesktopServices. Plug-ins and bridge
// are handed a reference to it, so it must outlive them.
class App final : public PluginHost, public DesktopServices {
 public:
  App(bool automation, bool test_hooks, ConfigurationAdjuster adjust)
      : automation_(automation), test_hooks_(test_hooks), adjust_(adjust) {}

  // Start-up, in its fixed order; returns the exit status.
  int run(int argc, char** argv);

  // PluginHost
  const BuiltInConfiguration& configuration() const override { return config_; }
  GtkWindow* main_window() const override { return window_.window; }
  void run_on_main(std::function<void()> work) override { run_on_main_loop(std::move(work)); }
  void emit(const std::string& event, const Json& payload) override {
    // The plug-ins are created before the bridge, so an event sent while they are being
    // constructed has nowhere to go and is dropped.
    if (bridge_) bridge_->emit(event, payload);
  }
  std::filesystem::path config_dir() const override { return ensure_dir(g_get_user_config_dir()); }
  std::filesystem::path data_dir() const override { return ensure_dir(g_get_user_data_dir()); }

  // DesktopServices: decoded on the calling worker, built on the main loop.
  void set_menu_strings(Json args, ReplyFn reply) override;

 private:
  void setup();
  WebKitWebView* ensure_window();
  void open_urls(const std::vector<std::string>& urls);
  bool test_command(const std::string& name, const Json& args, ReplyFn reply);
  void on_standard_item(menu::StandardItem which);
  void add_first_paint_probe(WebKitUserContentManager* content);

  const bool automation_;
  const bool test_hooks_;
  const ConfigurationAdjuster adjust_;
  BuiltInConfiguration config_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::unique_ptr<Bridge> bridge_;
  // Kept as a member because each later rebuild of the menu, in set_menu_strings, uses the same
  // handlers that setup filled in.
  MenuHandlers menu_handlers_;
  // test_hook_sleep ends at its time or when test_hook_release comes.
  std::mutex sleep_mutex_;
  std::condition_variable sleep_released_cv_;
  bool sleep_released_ = false;
  MenuBar pending_menu_;  // built by setup, installed with the window
  GtkApplication* app_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  MainWindow window_;
};

// Bad arguments are answered at once on the calling thread; with good ones the reply comes later
// from the main loop. Each path replies exactly once.
void App::set_menu_strings(Json args, ReplyFn reply) {
  menu::LabelMap labels;
  std::string language;
  try {
    const CommandArgs decoded(args, "set_menu_strings");
    std::map<std::string, std::string> strings = decoded.string_map("strings");
    labels.insert(strings.begin(), strings.end());
    // The interface's language, for the standard items' texts; without it
    // they keep the process's language.
    language = decoded.optional_string("language").value_or("");
    // Two or three lower-case ASCII letters count as a code: "de" passes, "de-AT" and "DE" are
    // refused. An empty string is let through and means that no language was given.
    const bool code = language.size() >= 2 && language.size() <= 3 &&
                      std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (!language.empty() && !code)
      throw ArgError("invalid args `language` for command `set_menu_strings`: expected a language code such as "
                     "\"de\", got \"" + language + "\"");
  } catch (const ArgError& e) {
    reply(Reply{false, Json(e.what())});
    return;
  }
  run_on_main_loop([this, labels = std::move(labels), language = std::move(language), reply] {
    auto built = build_menu(labels, language, menu_handlers_);
    if (auto* error = std::get_if<std::string>(&built)) {
      reply(Reply{false, Json(*error)});  // the old bar stays
      return;
    }
    // Checked here and not before posting, because the window belongs to the main loop and its
    // state can change before this work runs.
    if (!window_.window) {
      reply(Reply{false, Json("set_menu_strings: the main window does not exist")});
      return;
    }
    install_menu_bar(window_, std::get<MenuBar>(built));
    reply(Reply{true, Json()});
  });
}

void App::on_standard_item(menu::StandardItem which) {
  using S = menu::StandardItem;
  WebKitWebView* view = window_.view;
  GtkWindow* win = window_.window;
  // Editing items act on whatever has the focus in the page, through WebKit's own commands. With
  // no view yet they do nothing.
  auto edit = [view](const char* command) {
    if (view) webkit_web_view_execute_editing_command(view, command);
  };
  switch (which) {
    case S::Undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case S::Redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case S::Cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case S::Copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case S::Paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case S::SelectAll: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    // Quit closes the window the way its close button does, so the plug-ins
    // still save what they keep (the page's waiting settings writes, the
    // window's size); the application ends with its last window.
    case S::Quit:
      if (win) gtk_window_close(win);
      else g_application_quit(G_APPLICATION(app_));
      break;
    case S::CloseWindow: if (win) gtk_window_close(win); break;
    case S::Minimize: if (win) gtk_window_iconify(win); break;
    case S::Zoom:
      // Works as a toggle: a maximized window goes back to its former size.
      if (win) gtk_window_is_maximized(win) ? gtk_window_unmaximize(win) : gtk_window_maximize(win);
      break;
    case S::FullScreen:
      if (win) {
        // The GdkWindow exists only once the widget is realized. Before that the window counts as
        // not full-screen, so the item asks for full screen.
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(win));
        const bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
        full ? gtk_window_unfullscreen(win) : gtk_window_fullscreen(win);
      }
      break;
  }
}

// The framework's setup hook: the English menu bar, built before any window.
void App::setup() {
  // The handlers must be in place before build_menu is called with them. Items of the program's
  // own go to the page as a "menu-action" event with their id, while standard items are carried
  // out here.
  menu_handlers_.on_item = [this](const std::string& id) { emit("menu-action", Json(id)); };
  menu_handlers_.on_standard = [this](menu::StandardItem which) { on_standard_item(which); };
  auto built = build_menu({}, "", menu_handlers_);
  // At start-up there is no older bar to fall back on, so an error that set_menu_strings would
  // only report ends the program here.
  if (auto* error = std::get_if<std::string>(&built)) fatal("setup failed: " + *error);
  pending_menu_ = std::get<MenuBar>(built);
}

// Test runs and the start-up benchmark see the moment the page has painted:
// two animation frames after its load event.
void App::add_first_paint_probe(WebKitUserContentManager* content) {
  webkit_user_content_manager_register_script_message_handler(content, "tbFirstPaint");
  g_signal_connect(content, "script-message-received::tbFirstPaint",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer) {
                     const auto now = std::chrono::system_clock::now().time_since_epoch();
                     std::printf("first-paint %lld\n",
                                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                     // Standard output is fully buffered when it goes to a pipe, so without the
                     // flush a waiting reader would not get the line in time.
                     std::fflush(stdout);
                   }),
                   nullptr);
  WebKitUserScript* script = webkit_user_script_new(
      "addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() => "
      "window.webkit.messageHandlers.tbFirstPaint.postMessage(0))));",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// Safe to call repeatedly: the first call builds everything and later ones return the same view.
// The activate, open and automation signals all come through here, in whichever order they arrive.
WebKitWebView* App::ensure_window() {
  if (window_.window) return window_.view;
  context_ = create_web_context(config_, automation_);
  if (automation_) {
    g_signal_connect(context_, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                       auto* self = static_cast<App*>(data);
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, self->config_.product_name.c_str());
                       webkit_application_info_set_version(info, 0, 0, 26);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                                          return static_cast<App*>(d)->ensure_window();
                                        }),
                                        self);
                     }),
                     this);
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The bridge is attached to the content manager before the view exists, so it is in place before
  // the page starts to load.
  bridge_->attach(content);
  if (g_strcmp0(g_getenv("TAVELBROOK_FIRST_PAINT_PROBE"), "1") == 0) add_first_paint_probe(content);
  WebKitWebView* view = create_web_view(context_, content, automation_);
  // Gives up our own reference; the view keeps the one it took.
  g_object_unref(content);
  bridge_->attach_view(view);

  window_ = create_main_window(app_, config_, view);
  // The bar from setup is handed over here and the pending copy cleared, so from now on
  // window_.menu is the one to look at.
  install_menu_bar(window_, pending_menu_);
  pending_menu_ = {};
  for (auto& p : plugins_) p->window_created(window_.window);
  // Plug-ins hear of the closing while the window still exists, so they can read its state.
  // Returning FALSE lets GTK go on and destroy it; TRUE would keep it open.
  g_signal_connect(window_.window, "delete-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer data) -> gboolean {
                     for (auto& p : static_cast<App*>(data)->plugins_) p->window_closing(GTK_WINDOW(w));
                     return FALSE;
                   }),
                   this);
  // The stored look is applied before the page is loaded and the window shown, so the window does
  // not first appear with another look.
  if (auto look = stored_look(data_dir())) show_look_before_page(window_, *look);
  webkit_web_view_load_uri(view, app_url(config_.window.page).c_str());
  gtk_widget_show(GTK_WIDGET(window_.window));
  return view;
}

void App::open_urls(const std::vector<std::string>& urls) {
  for (auto& p : plugins_) p->urls_opened(urls);
}

// Returns true when the name is one of the test commands, and then the reply has been or will be
// sent. False means that nothing was done and no reply will come from here.
bool App::test_command(const std::string& name, const Json& args, ReplyFn reply) {
  if (name == "test_hook_sleep") {
    const int ms = args.value("ms", 0);
    // Blocks the calling thread for up to `ms` milliseconds. The flag is reset on entry, so only a
    // release that comes after the sleep has begun ends it early. The predicate keeps a spurious
    // wake-up from doing so.
    std::unique_lock lock(sleep_mutex_);
    sleep_released_ = false;
    sleep_released_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return sleep_released_; });
    lock.unlock();
    reply(Reply{true, Json()});
    return true;
  }
  if (name == "test_hook_release") {
    {
      std::lock_guard lock(sleep_mutex_);
      sleep_released_ = true;
    }
    sleep_released_cv_.notify_all();
    reply(Reply{true, Json()});
    return true;
  }
  if (name == "test_hook_menu") {
    run_on_main_loop([this, reply] {
      reply(window_.menu.bar ? Reply{true, Json::parse(describe_menu_bar_json(window_.menu.bar))}
                             : Reply{false, Json("no menu bar")});
    });
    return true;
  }
  if (name == "test_hook_activate_menu") {
    const std::string id = args.value("id", "");
    // Looking up and activating the item both touch GTK widgets, hence the main loop. The reply
    // tells whether the id was found, not what the item's action led to.
    run_on_main_loop([this, id, reply] {
      GtkMenuItem* item = window_.menu.bar ? find_menu_item(window_.menu.bar, id) : nullptr;
      if (item) gtk_menu_item_activate(item);
      reply(Reply{true, Json(item != nullptr)});
    });
    return true;
  }
  return false;
}

int App::run(int argc, char** argv) {
  // 1-3: the editor-bridge channel, its thread, and the process-wide sender.
  auto [sender, first_receiver] = make_bridge_channel(kBridgeChannelCapacity);
  { BridgeSubscription dropped = std::move(first_receiver); }
  try {
    // The thread gets its own copy of the sender, which is still needed below. Being detached, it
    // is never joined and runs until the process ends.
    std::thread(run_ws_server, sender, kEditorBridgePort).detach();
  } catch (const std::system_error& e) {
    fatal(std::string("cannot create the editor bridge thread: ") + e.what());
  }
  set_bridge_sender(sender);

  // 4-5: the plug-ins in their order, then the command handler.
  plugins_ = create_plugins(*this);
  bridge_ = std::make_unique<Bridge>(config_, plugins_, *this);
  if (test_hooks_) {
    bridge_->set_extra_commands(
        [this](const std::string& name, const Json& args, ReplyFn reply) { return test_command(name, args, reply); });
  }

  // 6: the configuration, on its own thread, waited for.
  config_ = build_configuration_on_own_thread();
  if (adjust_) adjust_(config_);

  // 7-8: the application (setup hook on startup), then the main loop.
  GApplicationFlags flags = G_APPLICATION_HANDLES_OPEN;
  // Test runs start several copies side by side; each must get its own window.
  // A test that hands a link to a running copy from a second one keeps the
  // single instance, on a D-Bus session of its own.
  const bool single = test_hooks_ && g_strcmp0(g_getenv("TAVELBROOK_TEST_SINGLE_INSTANCE"), "1") == 0;
  // With the non-unique flag a second copy does not pass its activation on to the one already
  // running.
  if (automation_ && !single) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  app_ = gtk_application_new(kApplicationId, flags);
  // GApplication emits startup once, before the first activate or open, so the menu bar is ready
  // when ensure_window needs it.
  g_signal_connect(app_, "startup", G_CALLBACK(+[](GApplication*, gpointer d) { static_cast<App*>(d)->setup(); }),
                   this);
  g_signal_connect(app_, "activate",
                   G_CALLBACK(+[](GApplication*, gpointer d) { static_cast<App*>(d)->ensure_window(); }), this);
  // Launching with links emits open in place of activate, so the window must be created here too.
  // It comes before open_urls so that the plug-ins have had window_created before urls_opened.
  g_signal_connect(app_, "open",
                   G_CALLBACK(+[](GApplication*, GFile** files, gint n, const gchar*, gpointer d) {
                     auto* self = static_cast<App*>(d);
                     self->ensure_window();
                     if (self->window_.window) gtk_window_present(self->window_.window);
                     std::vector<std::string> urls;
                     for (gint i = 0; i < n; ++i) {
                       gchar* uri = g_file_get_uri(files[i]);
                       urls.emplace_back(uri);
                       g_free(uri);
                     }
                     self->open_urls(urls);
                   }),
                   this);
  const int status = g_application_run(G_APPLICATION(app_), argc, argv);
  return status;
}

}  // namespace

// The program's name at index 0 is always kept. For example, {"prog", "--automation", "x"} becomes
// {"prog", "x", null} with a count of 2, since the closing null that argv needs is not counted.
int start_app(int argc, char** argv, ConfigurationAdjuster adjust) {
  // Our own switches are taken out before GTK sees the command line.
  bool automation = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--automation") == 0) {
      automation = true;
      continue;
    }
    rest.push_back(argv[i]);
  }
  rest.push_back(nullptr);
  const bool test_hooks = g_strcmp0(g_getenv("TAVELBROOK_TEST_HOOKS"), "1") == 0;
  // Lives until the process ends: workers and plug-ins may still hold it.
  auto* app = new App(automation, test_hooks, adjust);
  return app->run(static_cast<int>(rest.size() - 1), rest.data());
}

}  // namespace tb::desktop
