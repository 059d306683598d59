// A small JSON reader for request lines, with error texts that say what was
// wrong and where ("expected value at line 1 column 1"), and a writer that
// puts object keys in byte order.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tb::sidecar {

struct JsonValue {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  std::string text;  // a string's value, or a number's text as written
  std::vector<JsonValue> items;
  // Keys in byte order; of a key given twice, the last value is kept.
  std::map<std::string, JsonValue> members;

  bool is_object() const { return type == Type::Object; }
  // The string value of `key` in an object, or nullopt when the key is
  // absent, the value is not a string, or this is not an object.
  std::optional<std::string> string_member(const std::string& key) const;
};

struct JsonParseError {
  std::string message;  // "<description> at line L column C"
};

// Parses one JSON value with white space around it; arrays and objects may
// nest `max_levels` deep. On failure returns nullopt and fills `error`.
std::optional<JsonValue> parse_json(std::string_view input, JsonParseError& error, int max_levels = 127);

// A request line of the engine line protocol: the five keys that are read,
// each taken only when its value is a string (defaults otherwise; a value
// that is not an object leaves every default).
struct Request {
  std::string op = "test";
  std::string pattern;
  std::string flags;
  std::string text;
  std::string replacement;
};

Request request_from(const JsonValue& value);
Request request_from(JsonValue&& value);  // takes the strings out of `value`

// The request, or the reader's message ("... at line L column C").
std::variant<Request, std::string> parse_request(std::string_view line, int max_levels = 127);

// Compact JSON with object keys in byte order (numbers as they were written).
std::string write_json(const JsonValue& value);

}  // namespace tb::sidecar
