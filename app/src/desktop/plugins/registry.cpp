// The plug-ins in their registration order. The shell and window groups come
// last: they are the ones the window's own setup adds.
#include <unistd.h>

#include <climits>

#include "desktop/plugins/plugins.h"

namespace tb::desktop {

std::vector<std::unique_ptr<Plugin>> create_plugins(PluginHost& host) {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(make_dialog_plugin(host));
  plugins.push_back(make_window_state_plugin(host));
  plugins.push_back(make_store_plugin(host));
  plugins.push_back(make_notification_plugin(host));
  plugins.push_back(make_autostart_plugin(host));
  plugins.push_back(make_global_shortcut_plugin(host));
  plugins.push_back(make_deep_link_plugin(host));
  plugins.push_back(make_http_plugin(host));
  plugins.push_back(make_updater_plugin(host));
  plugins.push_back(make_shell_plugin(host));
  plugins.push_back(make_window_plugin(host));
  return plugins;
}

std::string own_executable() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "tavelbrook";
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace tb::desktop
