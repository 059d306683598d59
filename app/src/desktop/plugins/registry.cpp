#include "desktop/plugins/plugin.h"

namespace tb::desktop {

std::vector<std::unique_ptr<Plugin>> create_plugins(PluginHost&) { return {}; }

}  // namespace tb::desktop
