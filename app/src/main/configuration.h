// The built-in configuration: identity, the main window, the content-security
// policy, the programs shipped beside the executable, the deep-link scheme,
// the updater and the access grants of the interface. Compiled in, built once
// at start-up, read-only afterwards.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// One URL pattern of a scope. "https://host/**" matches that scheme and host
// (and port) with any path; "https://host/prefix/**" any path below the
// prefix; a host "*.domain" stands for exactly one further label in front.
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
  bool active = false;
  std::vector<std::string> endpoints;
  std::string public_key;  // base64 of a minisign public-key file
};

struct BuiltInConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_name;
  std::string description;
  std::string author;
  WindowConfiguration window;
  std::string content_security_policy;
  std::vector<std::string> bundled_programs;
  std::string deep_link_scheme;
  UpdaterConfiguration updater;
  std::vector<Grant> grants;
};

// Addresses the configuration is made of; other parts of the program (menu,
// interface build) name the same places.
namespace sites {
inline constexpr const char* kMain = "https://tavelbrook.app";
inline constexpr const char* kSecond = "https://tavelbrook.com";
inline constexpr const char* kIssueTracker = "https://github.com/tavelbrook/tavelbrook";
inline constexpr const char* kNewIssue = "https://github.com/tavelbrook/tavelbrook/issues/new";
inline constexpr const char* kSuccessorNotice = "https://tavelbrook.app/v2-availability.json";
inline constexpr const char* kModelHub = "https://huggingface.co";
inline constexpr const char* kUpdateServer = "https://releases.tavelbrook.app";
// Unicode's list of scripts, which the inspector links to beside the script pills.
inline constexpr const char* kUnicodeScripts = "https://www.unicode.org/standard/supported.html";
}  // namespace sites

// The hosted AI providers' API origins, in the order of the connection
// sources: OpenAI, Anthropic, Gemini, DeepSeek, Qwen (three regions and the
// EU workspace wildcard), Mistral, Groq, OpenRouter, xAI.
const std::vector<std::string>& ai_provider_origins();

// The loopback ports the page may reach over plain HTTP: local AI servers
// (1234, 8080, 11434), the interface's development server (5174) and the
// editor bridge (9274).
const std::vector<int>& loopback_ports();

struct SemVer {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::string pre;  // pre-release identifiers, empty for a release
  // Release > pre-release of the same triple; pre-releases compare as text.
  friend bool operator<(const SemVer& a, const SemVer& b);
};

// major.minor.patch with an optional "-pre" and "+build"; no leading zeros.
std::optional<SemVer> parse_semver(std::string_view text);

// Builds the configuration (no input; throws std::runtime_error only on an
// invalid built-in version).
BuiltInConfiguration build_configuration();

// Whether `url` matches one entry of `scope`.
bool scope_allows(const std::vector<ScopeEntry>& scope, const std::string& url);

// The grant for a plug-in command called from the window `window_label`, or
// nullopt when the command is not granted there.
std::optional<Grant> find_grant(const BuiltInConfiguration& config, const std::string& window_label,
                                const std::string& group, const std::string& command);

}  // namespace tb
