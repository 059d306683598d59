// The built-in configuration and the checks the desktop layer makes with it:
// which plug-in commands the page may call and which URLs a scoped command
// may reach. Scope matching is deliberately strict (no user info, no odd
// characters, no dot segments below a path prefix): a URL it cannot read
// plainly is refused rather than guessed at.
#include "main/configuration.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tb {

namespace {

// Must have the form parse_semver accepts, or build_configuration throws.
constexpr const char* kVersion = "0.0.26";

// base64 of the two-line minisign public-key file of the update-signing key.
constexpr const char* kUpdaterPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRjBGNUE2M0ZEOTcxNEQ4MwpSV1NEVFhIWlA2"
    "YjE4QUVJbDJjMXBEd3g3Sk1yR2xvOU9vTzd5d3QzWTBtaW4yMnJ3N3FQV3JETwo=";

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for bytes above 127.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A local server on the loopback host, by its name and by its address: LM
// Studio and llama.cpp's server print their address as 127.0.0.1.
std::vector<std::string> loopback(int port) {
  const std::string p = ":" + std::to_string(port);
  return {"http://localhost" + p, "http://127.0.0.1" + p};
}

// Builds the policy as directives joined by "; ". The connect-src list is finished first, because
// the directive list below takes a copy of it. Provider origins and loopback ports come from the
// same functions as in http_scope, so a new one reaches both the policy and the scope of the fetch
// commands.
std::string content_security_policy() {
  std::string connect = "connect-src 'self'";
  for (const auto& origin : ai_provider_origins()) connect += " " + origin;
  for (int port : loopback_ports()) {
    for (const auto& origin : loopback(port)) connect += " " + origin;
  }
  connect += std::string(" ") + sites::kModelHub;
  const std::vector<std::string> directives = {
      "default-src 'self'",
      "script-src 'self'",
      "style-src 'self' 'unsafe-inline'",
      "img-src 'self' data: blob:",
      connect,
      "media-src 'self' blob:",
      "font-src 'self' data:",
      "object-src 'none'",
      "frame-ancestors 'none'",
  };
  std::string out;
  for (const auto& d : directives) out += (out.empty() ? "" : "; ") + d;
  return out;
}

std::vector<ScopeEntry> link_scope() {
  return {{std::string(sites::kIssueTracker) + "/**"},
          {std::string(sites::kMain) + "/**"},
          {std::string(sites::kSecond) + "/**"},
          {std::string(sites::kUnicodeScripts) + "/**"}};
}

// The URLs the http group may reach: the main site, the provider origins, the model hub and two
// loopback origins for each port. With 12 providers and 5 ports that makes 1 + 12 + 1 + 10 = 24
// entries.
std::vector<ScopeEntry> http_scope() {
  std::vector<ScopeEntry> scope{{std::string(sites::kMain) + "/**"}};
  for (const auto& origin : ai_provider_origins()) scope.push_back({origin + "/**"});
  scope.push_back({std::string(sites::kModelHub) + "/**"});
  for (int port : loopback_ports()) {
    for (const auto& origin : loopback(port)) scope.push_back({origin + "/**"});
  }
  return scope;
}

void grant_all(std::vector<Grant>& grants, const std::string& group,
               std::initializer_list<const char*> commands, const std::vector<ScopeEntry>& scope = {}) {
  // The window name written here must equal the label set in build_configuration, since find_grant
  // compares both with the caller's label. The scope is copied into each grant, and stays empty
  // for groups that pass none.
  for (const char* command : commands) grants.push_back({group, command, "main", scope});
}

// Everything the page may call, by plug-in group. What is not listed here is
// refused, whatever the plug-in itself offers.
std::vector<Grant> grants() {
  // The group is part of what find_grant looks up, so a command name may appear in several groups:
  // is_enabled is granted separately for menu, window and autostart.
  std::vector<Grant> g;
  grant_all(g, "app",
            {"version", "name", "framework_version", "identifier", "bundle_type",
             "register_listener", "remove_listener", "supports_multiple_windows"});
  grant_all(g, "event", {"emit", "emit_to", "listen", "unlisten"});
  grant_all(g, "image", {"new", "from_bytes", "from_path", "rgba", "size"});
  grant_all(g, "menu",
            {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
             "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text",
             "is_enabled", "set_enabled", "set_accelerator", "is_checked", "set_checked",
             "set_icon", "set_as_windows_menu", "set_as_help_menu"});
  grant_all(g, "path",
            {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
             "is_absolute"});
  grant_all(g, "resources", {"close"});
  grant_all(g, "tray",
            {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
             "set_visible", "set_show_menu_on_left_click"});
  grant_all(g, "webview", {"get_all_webviews", "webview_position", "webview_size",
                           "internal_toggle_devtools"});
  // Read-only queries and the maximise toggle, plus exactly four actions:
  // focus, show, drag, unminimise, and the light or dark look of the
  // window's title bar and menus. Resizing, moving, closing and hiding the
  // window stay with the user.
  grant_all(g, "window",
            {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
             "outer_size", "current_monitor", "primary_monitor", "available_monitors",
             "cursor_position", "theme", "title", "is_fullscreen", "is_minimized", "is_maximized",
             "is_focused", "is_decorated", "is_resizable", "is_maximizable", "is_minimizable",
             "is_closable", "is_visible", "is_enabled", "is_always_on_top",
             "internal_toggle_maximize", "set_focus", "show", "start_dragging", "unminimize", "set_theme"});
  grant_all(g, "autostart", {"enable", "disable", "is_enabled"});
  grant_all(g, "deep-link", {"get_current"});
  grant_all(g, "dialog", {"open", "save", "message"});
  grant_all(g, "global-shortcut", {"register", "unregister"});
  grant_all(g, "http", {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"},
            http_scope());
  grant_all(g, "notification",
            {"is_permission_granted", "request_permission", "notify", "register_action_types",
             "register_listener", "cancel", "get_pending", "get_active", "remove_active",
             "create_channel", "delete_channel", "list_channels"});
  grant_all(g, "shell", {"open"}, link_scope());
  grant_all(g, "store",
            {"load", "get", "set", "has", "delete", "clear", "reset", "keys", "values", "entries",
             "length", "reload", "save"});
  grant_all(g, "updater", {"check", "download", "install", "download_and_install"});
  grant_all(g, "window-state", {"filename", "restore_state", "save_window_state"});
  return g;
}

// --- URL reading for scope checks -------------------------------------------

struct Url {
  std::string scheme;
  std::string host;
  int port = 0;
  std::string path;  // without query and fragment; "/" when empty
};

int default_port(const std::string& scheme) {
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  // No known default. Without a written port such a URL keeps -1, and scope_allows refuses it.
  return -1;
}

bool host_char(char c) {
  // The star is let through because entry_allows reads scope patterns with parse_url too;
  // host_matches later refuses a star in the URL being checked.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '*';
}

std::optional<Url> parse_url(std::string_view text) {
  for (char c : text) {
    // Control characters, blanks and backslashes are read differently by
    // different URL parsers; none belongs in a URL we send or open.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') return std::nullopt;
  }
  auto sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  Url url;
  url.scheme = lower(text.substr(0, sep));
  if (!std::all_of(url.scheme.begin(), url.scheme.end(),
                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }))
    return std::nullopt;
  std::string_view rest = text.substr(sep + 3);
  // The authority ends at the first slash, question mark or hash, so a colon or an at sign further
  // on is not taken for a port or user info.
  auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;  // no user info
  std::string_view host = authority;
  auto colon = authority.rfind(':');
  if (colon != std::string_view::npos) {
    std::string_view port = authority.substr(colon + 1);
    host = authority.substr(0, colon);
    // Five digits at most keep std::stoi below from overflowing; values from 65536 to 99999 are
    // refused after the conversion.
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    url.port = std::stoi(std::string(port));
    if (url.port == 0 || url.port > 65535) return std::nullopt;
  } else {
    url.port = default_port(url.scheme);
  }
  // Brackets and colons are not host characters, so IPv6 addresses such as "[::1]" are refused.
  if (host.empty() || !std::all_of(host.begin(), host.end(), host_char)) return std::nullopt;
  url.host = lower(host);
  auto path_end = tail.find_first_of("?#");
  url.path = std::string(tail.substr(0, path_end));
  if (url.path.empty()) url.path = "/";
  return url;
}

// Compares a pattern's host with a URL's host, both already in lower case. A leading "*." stands
// for exactly one label: "*.example.com" matches "a.example.com", but neither "example.com" nor
// "a.b.example.com".
bool host_matches(const std::string& pattern, const std::string& host) {
  if (host.find('*') != std::string::npos) return false;
  if (pattern.rfind("*.", 0) == 0) {
    std::string suffix = pattern.substr(1);  // ".domain"
    if (host.size() <= suffix.size() || host.compare(host.size() - suffix.size(), suffix.size(), suffix) != 0)
      return false;
    std::string label = host.substr(0, host.size() - suffix.size());
    return !label.empty() && label.find('.') == std::string::npos;
  }
  return pattern == host;
}

bool has_dot_segment(const std::string& path) {
  std::string p = lower(path);
  // An escaped dot or slash anywhere in the path counts as a dot segment, because a server may
  // decode it after this check. Lowering the path first lets "%2E" match as well.
  for (std::string enc : {"%2e", "%2f"}) {
    if (p.find(enc) != std::string::npos) return true;
  }
  size_t start = 0;
  // The bound includes p.size(), so the empty segment after a final slash is visited too. The path
  // "/a/.." is read as "", "a" and "..", and the last one is found.
  while (start <= p.size()) {
    size_t slash = p.find('/', start);
    std::string seg = p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (seg == "." || seg == "..") return true;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return false;
}

bool entry_allows(const ScopeEntry& entry, const Url& url) {
  const std::string& pattern = entry.url;
  if (pattern.size() < 3 || pattern.compare(pattern.size() - 3, 3, "/**") != 0) return false;
  auto parsed = parse_url(pattern.substr(0, pattern.size() - 3));
  if (!parsed) return false;
  if (parsed->scheme != url.scheme || parsed->port != url.port) return false;
  if (!host_matches(parsed->host, url.host)) return false;
  std::string prefix = parsed->path == "/" ? "" : parsed->path;
  if (prefix.empty()) return true;
  // Must come before the prefix comparison: "/docs/../x" begins with "/docs/" but leads out of it.
  if (has_dot_segment(url.path)) return false;
  // The added slash keeps the prefix to whole segments: "/docs" allows "/docs" and "/docs/a", but
  // not "/docs2".
  return url.path == prefix || url.path.rfind(prefix + "/", 0) == 0;
}

}  // namespace

bool operator<(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major;
  if (a.minor != b.minor) return a.minor < b.minor;
  if (a.patch != b.patch) return a.patch < b.patch;
  // With equal numbers, a pre-release sorts before its release: 1.0.0-rc is less than 1.0.0.
  if (a.pre.empty() != b.pre.empty()) return !a.pre.empty();
  return a.pre < b.pre;
}

// Reads three dotted numbers with an optional pre-release part; text after a plus sign is ignored.
// "1.2.3-rc.1+5" gives 1, 2, 3 and pre "rc.1". The plus is cut off before the dash is searched
// for, so a dash in the ignored text does not start a pre-release.
std::optional<SemVer> parse_semver(std::string_view text) {
  auto plus = text.find('+');
  std::string_view core = text.substr(0, plus);
  SemVer v;
  auto dash = core.find('-');
  if (dash != std::string_view::npos) {
    v.pre = std::string(core.substr(dash + 1));
    if (v.pre.empty()) return std::nullopt;
    core = core.substr(0, dash);
  }
  unsigned long long* parts[] = {&v.major, &v.minor, &v.patch};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    size_t end = i < 2 ? core.find('.', pos) : core.size();
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view num = core.substr(pos, end - pos);
    // At most 18 digits always fit an unsigned long long, so the std::stoull below cannot throw
    // for range. A lone 0 is accepted, 01 is not.
    if (num.empty() || num.size() > 18 || (num.size() > 1 && num[0] == '0')) return std::nullopt;
    if (!std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    *parts[i] = std::stoull(std::string(num));
    pos = end + 1;
  }
  return v;
}

const std::vector<std::string>& ai_provider_origins() {
  static const std::vector<std::string> origins = {
      "https://api.openai.com",
      "https://api.anthropic.com",
      "https://generativelanguage.googleapis.com",
      "https://api.deepseek.com",
      "https://dashscope.aliyuncs.com",
      "https://dashscope-intl.aliyuncs.com",
      "https://dashscope-us.aliyuncs.com",
      "https://*.eu-central-1.maas.aliyuncs.com",
      "https://api.mistral.ai",
      "https://api.groq.com",
      "https://openrouter.ai",
      "https://api.x.ai",
  };
  return origins;
}

const std::vector<int>& loopback_ports() {
  static const std::vector<int> ports = {1234, 5174, 8080, 9274, 11434};
  return ports;
}

BuiltInConfiguration build_configuration() {
  BuiltInConfiguration c;
  c.product_name = "TavelBrook";
  c.version = kVersion;
  // Stops a malformed version constant here, before a configuration that carries it is returned.
  if (!parse_semver(c.version)) {
    throw std::runtime_error("the built-in version " + c.version + " is not a semantic version");
  }
  c.identifier = "com.tavelbrook.app";
  c.package_name = "tavel-brook";
  c.description = "Visual regex builder with AI assistance";
  c.author = "The TavelBrook developers";
  c.window = {"main", "index.html", "TavelBrook", 1200, 800, 960, 700, true, true, 18, 28};
  c.content_security_policy = content_security_policy();
  for (const char* name :
       {"java", "ruby", "php", "php-interpreter", "csharp", "perl", "perl-interpreter", "shell",
        "postgres", "mysql", "dart", "elixir", "r", "python", "swift", "go"}) {
    std::string program = std::string("binaries/tavelbrook-") + name;
    // Names with "interpreter" stay as they are, others get an ending: java becomes
    // "binaries/tavelbrook-java-engine", php-interpreter becomes
    // "binaries/tavelbrook-php-interpreter".
    if (std::string_view(name).find("interpreter") == std::string_view::npos) program += "-engine";
    c.bundled_programs.push_back(program);
  }
  c.deep_link_scheme = "tavelbrook";
  c.updater.active = true;
  c.updater.endpoints = {std::string(sites::kUpdateServer) + "/updater/latest/latest-universal.json"};
  c.updater.public_key = kUpdaterPublicKey;
  c.grants = grants();
  return c;
}

// The URL is parsed once and tried against the entries until one allows it. An empty scope allows
// nothing, so a grant without a scope must not be read here as unrestricted.
bool scope_allows(const std::vector<ScopeEntry>& scope, const std::string& url) {
  auto parsed = parse_url(url);
  if (!parsed || parsed->port <= 0) return false;
  return std::any_of(scope.begin(), scope.end(),
                     [&](const ScopeEntry& e) { return entry_allows(e, *parsed); });
}

// Finds the grant for a command called from a window; nullopt means the call is refused. The grant
// is returned as a copy with its scope, which is not checked here: a URL still has to go through
// scope_allows.
std::optional<Grant> find_grant(const BuiltInConfiguration& config, const std::string& window_label,
                                const std::string& group, const std::string& command) {
  if (window_label != config.window.label) return std::nullopt;
  for (const auto& g : config.grants) {
    if (g.group == group && g.command == command && g.windows == window_label) return g;
  }
  return std::nullopt;
}

}  // namespace tb
