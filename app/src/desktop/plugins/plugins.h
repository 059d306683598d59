// The factories of the desktop layer's plug-ins, one per file of this folder.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "desktop/plugins/plugin.h"

namespace tb::desktop {

std::unique_ptr<Plugin> make_dialog_plugin(PluginHost& host);
std::unique_ptr<Plugin> make_window_state_plugin(PluginHost& host);
std::unique_ptr<Plugin> make_store_plugin(PluginHost& host);
std::unique_ptr<Plugin> make_notification_plugin(PluginHost& host);
std::unique_ptr<Plugin> make_autostart_plugin(PluginHost& host);
std::unique_ptr<Plugin> make_global_shortcut_plugin(PluginHost& host);
std::unique_ptr<Plugin> make_deep_link_plugin(PluginHost& host);
std::unique_ptr<Plugin> make_http_plugin(PluginHost& host);
std::unique_ptr<Plugin> make_updater_plugin(PluginHost& host);
std::unique_ptr<Plugin> make_shell_plugin(PluginHost& host);
std::unique_ptr<Plugin> make_window_plugin(PluginHost& host);

// The absolute path of the running program (for autostart and scheme entries).
std::string own_executable();

// The look of the window's own title bar and menus: GTK's dark or light
// variant, or with nothing the desktop's own.
void set_chrome_look(std::optional<bool> dark);

}  // namespace tb::desktop
