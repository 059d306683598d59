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

// Appends the compact JSON text of `value` to `out`, with no text of its own
// in between: a large reply is written once, where it is wanted. Invalid
// UTF-8 inside a string (say, from an engine's error text) becomes U+FFFD
// instead of an exception.
template <typename J>
void append_json(std::string& out, const J& value) {
  nlohmann::detail::serializer<J> writer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                                         J::error_handler_t::replace);
  writer.dump(value, false, false, 0);
}

// Compact JSON text, written as append_json writes it.
template <typename J>
std::string dump_json(const J& value) {
  std::string out;
  append_json(out, value);
  return out;
}

}  // namespace tb
