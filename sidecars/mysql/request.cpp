#include "request.h"

#include <nlohmann/json.hpp>

namespace tb::mysql {

namespace {

// The deepest nesting of arrays and objects that a request may have: 128
// levels inside one another are refused.
constexpr int kMaxDepth = 127;

// nlohmann's own parser would take any depth; the limit is checked first, on
// the raw text, with the position of the bracket that goes one level too deep.
std::string depth_error(std::string_view line) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth)
        return "recursion limit exceeded at line 1 column " + std::to_string(i + 1);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return {};
}

// "[json.exception.parse_error.101] parse error at line 1, column 5: WHAT"
// becomes "WHAT at line 1 column 5".
std::string reader_message(const nlohmann::json::parse_error& e) {
  const std::string what = e.what();
  const auto at = what.find(" at line ");
  const auto comma = what.find(", column ", at);
  const auto colon = what.find(": ", comma);
  if (at == std::string::npos || comma == std::string::npos || colon == std::string::npos)
    return what;
  const std::string line = what.substr(at + 9, comma - (at + 9));
  const std::string column = what.substr(comma + 9, colon - (comma + 9));
  return what.substr(colon + 2) + " at line " + line + " column " + column;
}

void take(const nlohmann::json& object, const char* key, std::string& into) {
  const auto it = object.find(key);
  if (it != object.end() && it->is_string()) into = it->get<std::string>();
}

}  // namespace

std::variant<Request, std::string> parse_request(std::string_view line) {
  if (std::string deep = depth_error(line); !deep.empty()) return deep;
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(line);
  } catch (const nlohmann::json::parse_error& e) {
    return reader_message(e);
  }
  Request req;
  if (value.is_object()) {
    take(value, "op", req.op);
    take(value, "pattern", req.pattern);
    take(value, "flags", req.flags);
    take(value, "text", req.text);
    take(value, "replacement", req.replacement);
  }
  return req;
}

}  // namespace tb::mysql
