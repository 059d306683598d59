// The built-in configuration: identity, the main window, the content-security
// policy, the programs shipped beside the executable, the deep-link scheme,
// the updater and the access grants of the interface. Compiled in, built once
// at start-up, read-only afterwards.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tb {

struct WindowConfiguration {
  std::string label;  // "main"
  std::string page;   // "index.html"
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool transparent = false;
  bool hidden_title = false;
  int buttons_x = 0;  // where the window buttons sit
  int buttons_y = 0;
};

// One URL pattern of a scope; "https://host/**" matches that scheme and host
// and any path below it.
struct ScopeEntry {
  std::string url;
};

// One granted plug-in command: group and command, the window label pattern,
// and the allow list of its scope (empty: no scope).
struct Grant {
  std::string group;
  std::string command;
  std::string windows = "main";
  std::vector<ScopeEntry> scope;
};

struct UpdaterConfiguration {
  std::vector<std::string> endpoints;
  std::string public_key;  // base64 of a minisign public-key file
};

struct BuiltInConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_name;
  std::string description;
  WindowConfiguration window;
  std::string content_security_policy;
  std::vector<std::string> bundled_programs;
  std::string deep_link_scheme;
  UpdaterConfiguration updater;
  std::vector<Grant> grants;
};

// Builds the configuration (no input; fails only on an invalid built-in version).
BuiltInConfiguration build_configuration();

// Whether `url` matches one entry of `scope`.
bool scope_allows(const std::vector<ScopeEntry>& scope, const std::string& url);

// The grant for a plug-in command called from the window `window_label`, or
// nullopt when the command is not granted there.
std::optional<Grant> find_grant(const BuiltInConfiguration& config, const std::string& window_label,
                                const std::string& group, const std::string& command);

}  // namespace tb
