// The shell group: opens a link in the desktop's default browser.
//
//   open {url} -> null; refused unless the URL lies in the link scope (the
//   page then opens it in a new browsing context itself).
#include "desktop/plugins/plugins.h"
#include "desktop/plugins/support.h"

namespace tb::desktop {

namespace {

class ShellPlugin : public Plugin {
 public:
  explicit ShellPlugin(PluginHost& host) : host_(host) {}
  const char* group() const override { return "shell"; }

  std::optional<std::string> call_url(const std::string&, const Json& args) const override {
    auto url = string_arg(args, "url");
    return url ? url : string_arg(args, "path");
  }

  void handle(const std::string& command, const Json& args, ReplyFn reply) override {
    if (command != "open") return reply(fail("shell." + command + " not allowed"));
    auto url = call_url(command, args);
    if (!url) return reply(fail("shell: the argument url must be a text"));
    if (!scope_allows(granted_scope(host_, "shell", "open"), *url))
      return reply(fail("url not allowed on the configured scope: " + *url));
    host_.run_on_main([url = *url, reply] {
      GError* error = nullptr;
      if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        return reply(fail("cannot open " + url + ": " + message));
      }
      reply(ok());
    });
  }

 private:
  PluginHost& host_;
};

}  // namespace

std::unique_ptr<Plugin> make_shell_plugin(PluginHost& host) { return std::make_unique<ShellPlugin>(host); }

}  // namespace tb::desktop
