// The start-at-login group: enable, disable, is_enabled (no arguments).
#include "desktop/plugins/autostart_file.h"
#include "desktop/plugins/plugins.h"
#include "desktop/plugins/support.h"

namespace tb::desktop {

namespace {

// Keeps no state between calls: the entry file itself records whether start at login is on.
class AutostartPlugin : public Plugin {
 public:
  explicit AutostartPlugin(PluginHost& host) : host_(host) {}
  const char* group() const override { return "autostart"; }

  void handle(const std::string& command, const Json&, ReplyFn reply) override {
    const auto& config = host_.configuration();
    // Built anew for each command, so enabling writes the path of the executable running now. The
    // identifier names the file, the product name is what the entry shows.
    Autostart entry(autostart_folder(), config.identifier + ".desktop", config.product_name,
                    own_executable());
    if (command == "is_enabled") return reply(ok(entry.is_enabled()));
    if (command == "enable" || command == "disable") {
      // An empty optional means success; otherwise it holds the error text for the page.
      auto err = command == "enable" ? entry.enable() : entry.disable();
      return reply(err ? fail(*err) : ok());
    }
    reply(fail("autostart." + command + " not allowed"));
  }

 private:
  // Borrowed, so the host must outlive the plug-in.
  PluginHost& host_;
};

}  // namespace

std::unique_ptr<Plugin> make_autostart_plugin(PluginHost& host) {
  return std::make_unique<AutostartPlugin>(host);
}

}  // namespace tb::desktop
