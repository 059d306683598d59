// The JSON value types of the native side.
//
// `Json` keeps object keys in insertion order: replies such as MatchResult are
// written field by field in a fixed order. `SortedJson` keeps keys in byte
// order, for the values whose text must come out with sorted keys.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tb {

using Json = nlohmann::ordered_json;
using SortedJson = nlohmann::json;

// Compact JSON text. Invalid UTF-8 inside a string (say, from an engine's
// error text) becomes U+FFFD instead of an exception.
template <typename J>
std::string dump_json(const J& value) {
  return value.dump(-1, ' ', false, J::error_handler_t::replace);
}

}  // namespace tb
