// A strict JSON reader for engine replies.
//
// General-purpose readers forgive too much for this boundary: they merge
// duplicate keys and turn every number into a double. Replies must be refused
// when a key is given twice or an offset is not an exact unsigned integer, so
// this reader keeps every member in order and every number as its text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace tb {

struct JsonValue {
  enum class Type { Null, Bool, Number, String, Array, Object };

  Type type = Type::Null;
  bool boolean = false;
  std::string text;  // String: the decoded text; Number: the token as written
  std::vector<JsonValue> items;                             // Array
  std::vector<std::pair<std::string, JsonValue>> members;  // Object, duplicates kept
};

// Exactly one JSON value, with only JSON white space around it (the closing
// line feed included). The error text names what went wrong and where.
Result<JsonValue, std::string> read_json_value(std::string_view text);

}  // namespace tb
