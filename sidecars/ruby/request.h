// Reading one request line: one JSON value, of which five string keys are
// used. Anything that is not an object, and any key whose value is not a
// string, leaves the defaults in place.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace tb::ruby {

struct Request {
  std::string op = "test";
  std::string pattern;
  std::string flags;
  std::string text;
  std::string replacement;
};

// The reader's message on failure names the fault and ends with
// " at line L column C".
std::variant<Request, std::string> parse_request(std::string_view line);

}  // namespace tb::ruby
