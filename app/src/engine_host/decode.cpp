// Reply decoding and mapping.
//
// Decoding is two-stage: the line is first read into a tree, since `status`
// may come after the keys it governs, and the tree is then read strictly. A
// listed key given twice, a missing required key, a wrong type or an offset
// that is not an integer from 0 to 2^64-1 makes the whole reply undecodable;
// keys that a record does not list are ignored. Both the object forms and the
// positional (array) forms are accepted.
#include "engine_host/decode.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "engine_host/json_reader.h"

namespace tb {
namespace {

using Type = JsonValue::Type;

// Fails the decoding with a message; unwound once at the top.
struct DecodeError {
  std::string message;
};

std::string describe(const JsonValue& v) {
  switch (v.type) {
    case Type::Null: return "null";
    case Type::Bool: return std::string("boolean `") + (v.boolean ? "true" : "false") + "`";
    case Type::Number: {
      const bool integer = v.text.find_first_of(".eE") == std::string::npos;
      return (integer ? "integer `" : "floating point `") + v.text + "`";
    }
    case Type::String: return "string \"" + v.text + "\"";
    case Type::Array: return "sequence";
    case Type::Object: return "map";
  }
  return "value";
}

[[noreturn]] void invalid_type(const JsonValue& v, const std::string& expected) {
  throw DecodeError{"invalid type: " + describe(v) + ", expected " + expected};
}

std::string as_string(JsonValue& v) {
  if (v.type != Type::String) invalid_type(v, "a string");
  return std::move(v.text);
}

std::uint64_t as_u64(const JsonValue& v) {
  if (v.type != Type::Number || v.text.find_first_of(".eE") != std::string::npos) {
    invalid_type(v, "u64");
  }
  if (v.text.front() == '-') {
    throw DecodeError{"invalid value: integer `" + v.text + "`, expected u64"};
  }
  errno = 0;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(v.text.c_str(), &end, 10);
  if (errno == ERANGE) throw DecodeError{"number out of range: " + v.text + ", expected u64"};
  return static_cast<std::uint64_t>(n);
}

// The members of an object under the given keys; a listed key given twice is
// an error, every other key is ignored.
template <std::size_t N>
std::array<JsonValue*, N> take_fields(JsonValue& object, const std::array<const char*, N>& keys) {
  std::array<JsonValue*, N> found{};
  for (auto& [key, value] : object.members) {
    for (std::size_t k = 0; k < N; ++k) {
      if (key == keys[k]) {
        if (found[k] != nullptr) throw DecodeError{std::string("duplicate field `") + keys[k] + "`"};
        found[k] = &value;
      }
    }
  }
  return found;
}

JsonValue& required(JsonValue* v, const char* key) {
  if (v == nullptr) throw DecodeError{std::string("missing field `") + key + "`"};
  return *v;
}

std::unordered_map<std::string, std::string> decode_groups(JsonValue& v) {
  if (v.type != Type::Object) invalid_type(v, "a map of group names to strings");
  std::unordered_map<std::string, std::string> groups;
  for (auto& [name, text] : v.members) {
    groups[name] = as_string(text);  // a name given twice keeps the last value
  }
  return groups;
}

std::vector<std::optional<std::string>> decode_captures(JsonValue& v) {
  if (v.type != Type::Array) invalid_type(v, "a sequence of strings or nulls");
  std::vector<std::optional<std::string>> captures;
  captures.reserve(v.items.size());
  for (JsonValue& item : v.items) {
    if (item.type == Type::Null) {
      captures.emplace_back(std::nullopt);
    } else if (item.type == Type::String) {
      captures.emplace_back(std::move(item.text));
    } else {
      invalid_type(item, "a string or null");
    }
  }
  return captures;
}

SidecarMatch decode_match(JsonValue& v) {
  SidecarMatch m;
  if (v.type == Type::Object) {
    auto f = take_fields<4>(v, {"match", "index", "groups", "captures"});
    m.match = as_string(required(f[0], "match"));
    m.index = as_u64(required(f[1], "index"));
    if (f[2] != nullptr) m.groups = decode_groups(*f[2]);
    if (f[3] != nullptr) m.captures = decode_captures(*f[3]);
    return m;
  }
  if (v.type == Type::Array) {
    const std::size_t n = v.items.size();
    if (n < 2 || n > 4) {
      throw DecodeError{"invalid length " + std::to_string(n) +
                        ", expected a match of 2 to 4 elements"};
    }
    m.match = as_string(v.items[0]);
    m.index = as_u64(v.items[1]);
    if (n > 2) m.groups = decode_groups(v.items[2]);
    if (n > 3) m.captures = decode_captures(v.items[3]);
    return m;
  }
  invalid_type(v, "a match record");
}

std::vector<SidecarMatch> decode_matches(JsonValue& v) {
  if (v.type != Type::Array) invalid_type(v, "a sequence of matches");
  std::vector<SidecarMatch> matches;
  matches.reserve(v.items.size());
  for (JsonValue& item : v.items) matches.push_back(decode_match(item));
  return matches;
}

std::vector<Replacement> decode_replacements(JsonValue& v) {
  if (v.type != Type::Array) invalid_type(v, "a sequence of replacement triples");
  std::vector<Replacement> out;
  out.reserve(v.items.size());
  for (JsonValue& triple : v.items) {
    if (triple.type != Type::Array) invalid_type(triple, "a replacement triple");
    if (triple.items.size() != 3) {
      throw DecodeError{"invalid length " + std::to_string(triple.items.size()) +
                        ", expected a replacement triple"};
    }
    Replacement r;
    r.start = as_u64(triple.items[0]);
    r.end = as_u64(triple.items[1]);
    r.text = as_string(triple.items[2]);
    out.push_back(std::move(r));
  }
  return out;
}

SidecarResponse::Status decode_status(JsonValue& v) {
  if (v.type != Type::String) invalid_type(v, "a status string");
  if (v.text == "ok") return SidecarResponse::Status::Ok;
  if (v.text == "ok_replace") return SidecarResponse::Status::OkReplace;
  if (v.text == "error") return SidecarResponse::Status::Error;
  throw DecodeError{"unknown variant `" + v.text + "`, expected one of `ok`, `ok_replace`, `error`"};
}

SidecarResponse decode_object(JsonValue& root) {
  SidecarResponse r;
  auto s = take_fields<1>(root, {"status"});
  r.status = decode_status(required(s[0], "status"));
  switch (r.status) {
    case SidecarResponse::Status::Ok: {
      auto f = take_fields<1>(root, {"matches"});
      r.matches = decode_matches(required(f[0], "matches"));
      break;
    }
    case SidecarResponse::Status::OkReplace: {
      auto f = take_fields<2>(root, {"result", "replacements"});
      r.result = as_string(required(f[0], "result"));
      if (f[1] != nullptr) r.replacements = decode_replacements(*f[1]);
      break;
    }
    case SidecarResponse::Status::Error: {
      auto f = take_fields<1>(root, {"message"});
      r.message = as_string(required(f[0], "message"));
      break;
    }
  }
  return r;
}

// [status, fields in table order]
SidecarResponse decode_array(JsonValue& root) {
  auto& items = root.items;
  if (items.empty()) throw DecodeError{"invalid length 0, expected a status first"};
  SidecarResponse r;
  r.status = decode_status(items[0]);
  const std::size_t n = items.size();
  auto length = [n](const char* expected) {
    return DecodeError{"invalid length " + std::to_string(n) + ", expected " + expected};
  };
  switch (r.status) {
    case SidecarResponse::Status::Ok:
      if (n != 2) throw length("status and matches");
      r.matches = decode_matches(items[1]);
      break;
    case SidecarResponse::Status::OkReplace:
      if (n != 2 && n != 3) throw length("status, result and optional replacements");
      r.result = as_string(items[1]);
      if (n == 3) r.replacements = decode_replacements(items[2]);
      break;
    case SidecarResponse::Status::Error:
      if (n != 2) throw length("status and message");
      r.message = as_string(items[1]);
      break;
  }
  return r;
}

// An engine program that stops at one of the shared limits says which in one
// of these exact messages. One whose engine failed while matching a pattern
// it had compiled (a backtracking limit reached) puts "RuntimeError: " before
// the engine's text, which then becomes the run-time failure an in-process
// engine gives, not a word on the pattern. Every other error message is the
// engine's own word on the pattern.
RegexError map_error_message(std::string message) {
  constexpr std::string_view kRunTime = "RuntimeError: ";
  if (message == "SafetyLimitExceeded: Match 10000") return regex_error_safety_limit("Match");
  if (message == "SafetyLimitExceeded: Replacement 10000") return regex_error_safety_limit("Replacement");
  if (message == "OutputTooLarge: 10000000") return regex_error_output_too_large();
  if (message.size() > kRunTime.size() && message.compare(0, kRunTime.size(), kRunTime) == 0)
    return regex_error_other(message.substr(kRunTime.size()));
  return regex_error_invalid_pattern(std::move(message));
}

}  // namespace

Result<SidecarResponse, std::string> decode_sidecar_response(std::string_view line) {
  auto tree = read_json_value(line);
  if (!tree.ok()) return Err{std::move(tree).error()};
  JsonValue& root = tree.value();
  try {
    if (root.type == Type::Object) return decode_object(root);
    if (root.type == Type::Array) return decode_array(root);
    invalid_type(root, "a reply object");
  } catch (const DecodeError& e) {
    return Err{e.message};
  }
}

TestOutcome map_test_reply(SidecarResponse reply, const std::string& engine_note) {
  switch (reply.status) {
    case SidecarResponse::Status::Ok: {
      std::vector<MatchResult> out;
      out.reserve(reply.matches.size());
      for (SidecarMatch& m : reply.matches) {
        out.push_back(MatchResult{std::move(m.match), m.index, std::move(m.groups),
                                  std::move(m.captures), engine_note});
      }
      return out;
    }
    case SidecarResponse::Status::Error:
      return Err{map_error_message(std::move(reply.message))};
    case SidecarResponse::Status::OkReplace:
      break;
  }
  return Err{regex_error_other("sidecar returned ok_replace for a test_regex call")};
}

ReplaceOutcome map_replace_reply(SidecarResponse reply) {
  switch (reply.status) {
    case SidecarResponse::Status::OkReplace: {
      ReplaceResult r;
      r.result = std::move(reply.result);
      r.count = reply.replacements.size();
      r.replacements = std::move(reply.replacements);
      return r;
    }
    case SidecarResponse::Status::Error:
      return Err{map_error_message(std::move(reply.message))};
    case SidecarResponse::Status::Ok:
      break;
  }
  return Err{regex_error_other("sidecar returned ok (matches) for a replace_regex call")};
}

}  // namespace tb
