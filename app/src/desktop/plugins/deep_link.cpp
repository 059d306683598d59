// The deep-link group. An installed program is the scheme's handler through
// the desktop entry installed with it (PREFIX/share/applications beside
// PREFIX/lib/tavelbrook/bin), so uninstalling it removes the registration.
// A program run from elsewhere (a build tree) registers itself: a desktop
// entry under $XDG_DATA_HOME/applications with MimeType
// x-scheme-handler/<scheme>, made the scheme's default through GIO. Tests and
// automation runs set TAVELBROOK_SKIP_SCHEME_REGISTRATION so they leave the
// user's desktop alone.
//
//   get_current -> [urls] the program was started with, or null
//   event "deep-link" [urls] for every batch after the page's first get_current
//
// Only URLs of the configured scheme reach the page.
#include <gio/gdesktopappinfo.h>

#include <cstdlib>
#include <mutex>

#include "desktop/plugins/autostart_file.h"
#include "desktop/plugins/plugins.h"
#include "desktop/plugins/support.h"

namespace tb::desktop {

namespace {

std::filesystem::path applications_folder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return std::filesystem::path(data) / "applications";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "/") / ".local" / "share" / "applications";
}

// The desktop entry installed with this program, when it runs from an
// installed layout.
bool runs_installed(const std::string& identifier) {
  const std::filesystem::path exe = own_executable();
  const auto entry = exe.parent_path().parent_path().parent_path().parent_path() / "share" / "applications" /
                     (identifier + ".desktop");
  std::error_code ec;
  return std::filesystem::is_regular_file(entry, ec);
}

bool has_scheme(const std::string& url, const std::string& scheme) {
  if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
  return g_ascii_strncasecmp(url.c_str(), scheme.c_str(), scheme.size()) == 0;
}

class DeepLinkPlugin : public Plugin {
 public:
  explicit DeepLinkPlugin(PluginHost& host) : host_(host) {}
  const char* group() const override { return "deep-link"; }

  void handle(const std::string& command, const Json&, ReplyFn reply) override {
    if (command != "get_current") return reply(fail("deep-link." + command + " not allowed"));
    std::lock_guard lock(mutex_);
    page_asked_ = true;
    reply(ok(start_urls_.empty() ? Json(nullptr) : start_urls_));
  }

  void window_created(GtkWindow*) override {
    const char* skip = std::getenv("TAVELBROOK_SKIP_SCHEME_REGISTRATION");
    if (!(skip && *skip) && !runs_installed(host_.configuration().identifier)) register_scheme();
  }

  void urls_opened(const std::vector<std::string>& urls) override {
    Json batch = Json::array();
    for (const auto& url : urls) {
      if (has_scheme(url, host_.configuration().deep_link_scheme)) batch.push_back(url);
    }
    if (batch.empty()) return;
    std::lock_guard lock(mutex_);
    if (!page_asked_) {
      // Until the page has asked for the start URLs it may not be listening
      // yet; what comes before that is part of the start URLs.
      for (auto& url : batch) start_urls_.push_back(std::move(url));
      return;
    }
    host_.emit("deep-link", batch);
  }

 private:
  void register_scheme() {
    const auto& config = host_.configuration();
    const std::string& scheme = config.deep_link_scheme;
    std::string file_name = config.identifier + ".url-handler.desktop";
    auto path = applications_folder() / file_name;
    auto text = desktop_entry(config.product_name, own_executable(), "%u",
                              "NoDisplay=true\nMimeType=x-scheme-handler/" + scheme + ";\n");
    if (!text) return log_line("deep-link", "the program path cannot stand in a desktop entry");
    if (read_file(path) != *text) {
      if (auto err = write_file_atomically(path, *text, 0644)) return log_line("deep-link", *err);
    }
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path.c_str());
    if (!info) return log_line("deep-link", "cannot read " + path.string());
    std::string type = "x-scheme-handler/" + scheme;
    GError* error = nullptr;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(info), type.c_str(), &error)) {
      log_line("deep-link", std::string("cannot register the scheme: ") + (error ? error->message : "?"));
      g_clear_error(&error);
    }
    g_object_unref(info);
  }

  PluginHost& host_;
  std::mutex mutex_;
  Json start_urls_ = Json::array();
  bool page_asked_ = false;
};

}  // namespace

std::unique_ptr<Plugin> make_deep_link_plugin(PluginHost& host) {
  return std::make_unique<DeepLinkPlugin>(host);
}

}  // namespace tb::desktop
