#include "ws_server/bridge_messages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "commands/regex/test_core.h"

namespace tb {
namespace {

// The version the status message reports; the built-in configuration and the
// About box carry the same text.
constexpr const char* kAppVersion = "0.0.26";

constexpr std::string_view kTestRequest = "test_request";

// A reply echoes the request's `id`, and writing JSON recurses once per level
// of nesting: a client could otherwise end the whole program with an `id` a
// few hundred thousand brackets deep. Editors' requests are a few levels deep.
constexpr std::size_t kMaxNesting = 512;

// The deepest nesting of arrays and objects in `text`, counted outside strings.
std::size_t nesting_depth(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{': deepest = std::max(deepest, ++depth); break;
      case ']':
      case '}': if (depth > 0) --depth; break;
      default: break;
    }
  }
  return deepest;
}

std::string text_member(const SortedJson& request, const char* key) {
  auto it = request.find(key);
  if (it == request.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

SortedJson match_object(const MatchResult& m) {
  SortedJson captures = SortedJson::array();
  for (const auto& c : m.captures) captures.push_back(c ? SortedJson(*c) : SortedJson(nullptr));
  SortedJson groups = SortedJson::object();
  for (const auto& [name, value] : m.groups) groups[name] = value;
  SortedJson out = SortedJson::object();
  out["captures"] = std::move(captures);
  out["engine_note"] = m.engine_note;
  out["groups"] = std::move(groups);
  out["index"] = m.index;
  out["match"] = m.match;
  return out;
}

std::string test_response(const SortedJson& request) {
  auto id_it = request.find("id");
  SortedJson id = id_it == request.end() ? SortedJson(nullptr) : *id_it;
  std::optional<std::string> flavor;
  if (auto it = request.find("flavor"); it != request.end() && it->is_string())
    flavor = it->get<std::string>();
  TestOutcome outcome = run_test_regex(text_member(request, "pattern"), text_member(request, "text"),
                                       text_member(request, "flags"), std::move(flavor));
  SortedJson reply = SortedJson::object();
  if (outcome.ok()) {
    SortedJson matches = SortedJson::array();
    for (const MatchResult& m : outcome.value()) matches.push_back(match_object(m));
    reply["id"] = std::move(id);
    reply["matches"] = std::move(matches);
    reply["ok"] = true;
  } else {
    reply["error"] = serialize_regex_error(outcome.error());
    reply["id"] = std::move(id);
    reply["ok"] = false;
  }
  reply["type"] = "test_response";
  return dump_json(reply);
}

std::string unreadable_request_response(const std::string& reason) {
  SortedJson reply = SortedJson::object();
  reply["error"] = "malformed JSON in test_request: " + reason;
  reply["id"] = nullptr;
  reply["ok"] = false;
  reply["type"] = "test_response";
  return dump_json(reply);
}

}  // namespace

std::string bridge_status_message() {
  SortedJson out = SortedJson::object();
  out["appVersion"] = kAppVersion;
  out["connected"] = true;
  out["type"] = "status";
  return dump_json(out);
}

std::string bridge_lagged_message(std::uint64_t dropped) {
  SortedJson out = SortedJson::object();
  out["dropped"] = dropped;
  out["type"] = "lagged";
  return dump_json(out);
}

std::string regex_updated_message(const std::string& pattern, const std::string& flags,
                                  const std::optional<std::string>& file_uri,
                                  const std::optional<Json>& range) {
  SortedJson out = SortedJson::object();
  out["fileUri"] = file_uri ? SortedJson(*file_uri) : SortedJson(nullptr);
  out["flags"] = flags;
  out["pattern"] = pattern;
  // Through text, so that the keys of a range object come out sorted too.
  out["range"] = range ? SortedJson::parse(dump_json(*range)) : SortedJson(nullptr);
  out["type"] = "regex:updated";
  return dump_json(out);
}

std::optional<std::string> reply_to_editor_text(std::string_view text,
                                                const std::function<void(const std::string&)>& log) {
  std::optional<std::string> unreadable;
  SortedJson request;
  if (nesting_depth(text) > kMaxNesting) {
    unreadable = "nesting deeper than " + std::to_string(kMaxNesting) + " levels";
  } else {
    try {
      request = SortedJson::parse(text);
    } catch (const SortedJson::parse_error& e) {
      unreadable = e.what();
    }
  }
  if (unreadable) {
    // Only a text that means to be a test request gets an answer; any other
    // text is relayed, JSON or not.
    if (text.find(kTestRequest) == std::string_view::npos) return std::nullopt;
    log("WS test_request: malformed JSON: " + *unreadable);
    return unreadable_request_response(*unreadable);
  }
  if (!request.is_object()) return std::nullopt;
  auto type = request.find("type");
  if (type == request.end() || !type->is_string() || type->get<std::string>() != kTestRequest)
    return std::nullopt;
  return test_response(request);
}

std::optional<std::string> utf8_error(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0) lo = 0xA0;  // no overlong forms
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      return "invalid utf-8 sequence of 1 bytes from index " + std::to_string(i);
    }
    std::size_t good = 1;  // bytes of the sequence that are right so far
    for (std::size_t k = 1; k <= need; ++k) {
      if (i + k >= n) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
      const unsigned char c = s[i + k];
      const bool ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
      if (!ok) {
        return "invalid utf-8 sequence of " + std::to_string(good) + " bytes from index " +
               std::to_string(i);
      }
      ++good;
    }
    i += need + 1;
  }
  return std::nullopt;
}

bool editor_origin_allowed(std::optional<std::string_view> origin) {
  if (!origin) return true;  // not a browser: the editor's extension host, a script
  const std::size_t colon = origin->find("://");
  if (colon == std::string_view::npos) return false;  // "null" from sandboxed pages and files
  std::string scheme(origin->substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The editor's own web views and windows, and this program's pages (their
  // scheme is the one the desktop layer serves the interface from).
  static constexpr std::array<std::string_view, 3> kAllowed = {"vscode-webview", "vscode-file", "tb-app"};
  return std::find(kAllowed.begin(), kAllowed.end(), scheme) != kAllowed.end();
}

}  // namespace tb
