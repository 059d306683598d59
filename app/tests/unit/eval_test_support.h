// Calls to test_regex and replace_regex through the command dispatcher, as the
// interface makes them.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"
#include "main/dispatcher.h"

namespace tb::testing {

inline Json request(const std::string& pattern, const std::string& text, const std::string& flags,
                    const std::optional<std::string>& flavor) {
  Json args = {{"pattern", pattern}, {"text", text}, {"flags", flags}};
  if (flavor) args["flavor"] = *flavor;
  return args;
}

inline Reply invoke(const std::string& command, Json args) {
  std::optional<Reply> r = invoke_blocking(InvokeCall{command, std::move(args), nullptr});
  return r.value_or(Reply{false, Json("command not found")});
}

inline Reply test_regex(const std::string& pattern, const std::string& text,
                        const std::string& flags, const std::optional<std::string>& flavor) {
  return invoke("test_regex", request(pattern, text, flags, flavor));
}

inline Reply replace_regex(const std::string& pattern, const std::string& text,
                           const std::string& flags, const std::string& replacement,
                           const std::optional<std::string>& flavor) {
  Json args = request(pattern, text, flags, flavor);
  args["replacement"] = replacement;
  return invoke("replace_regex", std::move(args));
}

// "index:match" per match, joined by spaces: compact enough for case tables.
inline std::string spans(const Reply& r) {
  if (!r.ok) return "error " + dump_json(r.value);
  std::string out;
  for (const Json& m : r.value) {
    if (!out.empty()) out += ' ';
    out += std::to_string(m["index"].get<std::uint64_t>()) + ":" + m["match"].get<std::string>();
  }
  return out;
}

// The one engine note of a result ("" when empty; "mixed" should they differ).
inline std::string note(const Reply& r) {
  if (!r.ok || r.value.empty()) return "";
  std::string n = r.value[0]["engine_note"].get<std::string>();
  for (const Json& m : r.value) {
    if (m["engine_note"] != n) return "mixed";
  }
  return n;
}

}  // namespace tb::testing
