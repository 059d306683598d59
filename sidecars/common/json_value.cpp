/*
 * Parses JSON by recursive descent over one byte index that only moves forward, and turns the
 * result into a Request or back into text. Each parsing step returns false once it has stored a
 * position and description, and its callers pass that false straight up, so the first failure is
 * the one reported. Numbers are checked for form but kept as text, which lets the writer give them
 * back unchanged.
 */
#include "tavelbrook/json_value.h"

#include "tavelbrook/line_protocol.h"
#include "tavelbrook/system_text.h"

namespace tb::sidecar {
namespace {

// A plain run this long makes a string take room for the rest of the line.
constexpr std::size_t kLongRun = 4096;

// Good for one document: the index is not reset. It holds only a view, so the input must stay
// alive while it parses; the strings in the result are copies.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  // `depth` counts down from one more than the levels that may be read.
  std::optional<JsonValue> document(JsonParseError& error, int max_levels) {
    JsonValue v;
    // The end check runs only after a value was read, so it can't overwrite an earlier failure.
    // With max_levels 1, "[1]" starts at depth 2 and passes, while the inner bracket of "[[1]]"
    // meets depth 1 and fails. Scalars use up no level.
    if (!value(v, max_levels + 1) || !end()) {
      error.message = description_ + " at line " + std::to_string(line_) + " column " + std::to_string(column_);
      return std::nullopt;
    }
    return v;
  }

 private:
  bool at_end() const { return i_ >= s_.size(); }
  // The cast keeps byte 0xFF at 255, apart from the -1 that marks the end.
  int peek() const { return at_end() ? -1 : static_cast<unsigned char>(s_[i_]); }

  // Fails with the position of the last byte read ...
  bool fail_here(const char* description) { return fail_at(i_, description); }
  // ... or with the position of the byte about to be read.
  bool fail_next(const char* description) { return fail_at(std::min(s_.size(), i_ + 1), description); }
  bool fail_at(std::size_t index, const char* description) {
    line_ = 1;
    std::size_t line_start = 0;
    for (std::size_t k = 0; k < index; ++k) {
      if (s_[k] == '\n') {
        ++line_;
        line_start = k + 1;
      }
    }
    column_ = index - line_start;
    description_ = description;
    return false;
  }

  void whitespace() {
    while (!at_end() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }

  bool end() {
    whitespace();
    if (!at_end()) return fail_next("trailing characters");
    return true;
  }

  bool value(JsonValue& out, int depth) {
    whitespace();
    const int c = peek();
    switch (c) {
      case -1: return fail_next("EOF while parsing a value");
      case 'n': return ident("null", out, JsonValue::Type::Null, false);
      case 't': return ident("true", out, JsonValue::Type::Bool, true);
      case 'f': return ident("false", out, JsonValue::Type::Bool, false);
      case '"':
        ++i_;
        out.type = JsonValue::Type::String;
        return string(out.text);
      case '[':
        // Tested before the bracket is consumed and before recursing, so that deeply nested input
        // ends in an error instead of using up the stack.
        if (depth - 1 == 0) return fail_next("recursion limit exceeded");
        ++i_;
        return array(out, depth - 1);
      case '{':
        if (depth - 1 == 0) return fail_next("recursion limit exceeded");
        ++i_;
        return object(out, depth - 1);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return number(out);
        return fail_next("expected value");
    }
  }

  bool ident(const char* word, JsonValue& out, JsonValue::Type type, bool b) {
    ++i_;  // the first letter was peeked
    for (const char* p = word + 1; *p; ++p) {
      if (at_end()) return fail_here("EOF while parsing a value");
      if (s_[i_++] != *p) return fail_here("expected ident");
    }
    out.type = type;
    out.boolean = b;
    return true;
  }

  bool digits() {
    if (at_end() || s_[i_] < '0' || s_[i_] > '9') return false;
    while (!at_end() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return true;
  }

  // Follows the JSON grammar without converting, so 1e999 is accepted and no precision is lost.
  // The bad byte is consumed before failing so that the column points at it: "01" fails at column
  // 2.
  bool number(JsonValue& out) {
    const std::size_t start = i_;
    if (s_[i_] == '-') ++i_;
    if (at_end()) return fail_here("EOF while parsing a value");
    if (s_[i_] == '0') {
      ++i_;
      if (!at_end() && s_[i_] >= '0' && s_[i_] <= '9') {
        ++i_;
        return fail_here("invalid number");
      }
    } else if (!digits()) {
      ++i_;
      return fail_here("invalid number");
    }
    if (!at_end() && s_[i_] == '.') {
      ++i_;
      if (at_end()) return fail_here("EOF while parsing a value");
      if (!digits()) {
        ++i_;
        return fail_here("invalid number");
      }
    }
    if (!at_end() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (!at_end() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (at_end()) return fail_here("EOF while parsing a value");
      if (!digits()) {
        ++i_;
        return fail_here("invalid number");
      }
    }
    out.type = JsonValue::Type::Number;
    out.text.assign(s_.substr(start, i_ - start));
    return true;
  }

  bool hex4(unsigned& out) {
    // The subtraction can't wrap, because the index never passes the input size.
    if (s_.size() - i_ < 4) {
      i_ = s_.size();
      return fail_here("EOF while parsing a string");
    }
    out = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_ + k];
      out <<= 4;
      if (c >= '0' && c <= '9') out |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') out |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') out |= static_cast<unsigned>(c - 'A' + 10);
      else {
        // The whole group of four is consumed whichever digit was bad, so the reported column is
        // that of its last byte.
        i_ += 4;
        return fail_here("invalid escape");
      }
    }
    i_ += 4;
    return true;
  }

  // Expects the index just past the opening quote and leaves it just past the closing one. Serves
  // both values and object keys.
  bool string(std::string& out) {
    out.clear();
    for (;;) {
      // Plain runs go over whole: a request's text is megabytes of them. A
      // string never decodes longer than the rest of the line, so a long one
      // gets that room at once instead of growing (and moving) step by step.
      const std::size_t run = plain_json_run(s_.data() + i_, s_.size() - i_);
      if (run >= kLongRun && out.empty()) out.reserve(s_.size() - i_);
      out.append(s_.data() + i_, run);
      i_ += run;
      if (at_end()) return fail_here("EOF while parsing a string");
      const unsigned char c = static_cast<unsigned char>(s_[i_++]);
      if (c == '"') return true;
      if (c < 0x20) return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
      // The run stops only at a quote, a control character or a backslash; the first two are
      // handled above, so this byte was a backslash and an escape must follow.
      if (at_end()) return fail_here("EOF while parsing a string");
      const char e = s_[i_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          unsigned cp;
          if (!hex4(cp)) return false;
          // A low surrogate is valid only as the second half of a pair, which is consumed together
          // with its high half below.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (at_end()) return fail_here("EOF while parsing a string");
            if (s_[i_] != '\\' || i_ + 1 >= s_.size() || s_[i_ + 1] != 'u') {
              ++i_;
              return fail_here("unexpected end of hex escape");
            }
            i_ += 2;
            unsigned low;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, cp);
          break;
        }
        default: return fail_here("invalid escape");
      }
    }
  }

  // Expects the opening bracket to be consumed already. `depth` is passed to every item unchanged;
  // value() lowers it only when an item opens another level.
  bool array(JsonValue& out, int depth) {
    out.type = JsonValue::Type::Array;
    whitespace();
    if (peek() == ']') {
      ++i_;
      return true;
    }
    if (at_end()) return fail_next("EOF while parsing a list");
    for (;;) {
      JsonValue item;
      if (!value(item, depth)) return false;
      out.items.push_back(std::move(item));
      whitespace();
      const int c = peek();
      if (c == ']') {
        ++i_;
        return true;
      }
      if (c == -1) return fail_next("EOF while parsing a list");
      if (c != ',') return fail_next("expected `,` or `]`");
      ++i_;
      whitespace();
      // Caught here because value() would report the bracket as "expected value". "[1,]" gives a
      // trailing comma at column 4.
      if (peek() == ']') return fail_next("trailing comma");
    }
  }

  bool object(JsonValue& out, int depth) {
    out.type = JsonValue::Type::Object;
    whitespace();
    if (peek() == '}') {
      ++i_;
      return true;
    }
    for (;;) {
      whitespace();
      const int c = peek();
      if (c == -1) return fail_next("EOF while parsing an object");
      if (c != '"') return fail_next("key must be a string");
      ++i_;
      std::string key;
      if (!string(key)) return false;
      whitespace();
      if (peek() == -1) return fail_next("EOF while parsing an object");
      if (peek() != ':') return fail_next("expected `:`");
      ++i_;
      JsonValue member;
      if (!value(member, depth)) return false;
      // Stored only once the member has parsed completely. Assignment rather than insertion is
      // what lets a repeated key take its last value.
      out.members[key] = std::move(member);
      whitespace();
      const int d = peek();
      if (d == '}') {
        ++i_;
        return true;
      }
      if (d == -1) return fail_next("EOF while parsing an object");
      if (d != ',') return fail_next("expected `,` or `}`");
      ++i_;
      whitespace();
      // Must come before the next round, whose key check would call the same brace "key must be a
      // string".
      if (peek() == '}') return fail_next("trailing comma");
    }
  }

  std::string_view s_;
  // Next unread byte, never beyond s_.size(); hex4 and fail_at both rely on that bound.
  std::size_t i_ = 0;
  std::string description_;
  std::size_t line_ = 0;
  std::size_t column_ = 0;
};

// Appends to one shared buffer, recursing once per nesting level. Number text goes out without
// quotes or checks, so a value built by hand must already hold a valid JSON number.
void write(std::string& out, const JsonValue& v) {
  switch (v.type) {
    case JsonValue::Type::Null: out += "null"; break;
    case JsonValue::Type::Bool: out += v.boolean ? "true" : "false"; break;
    case JsonValue::Type::Number: out += v.text; break;
    case JsonValue::Type::String: append_json_quoted(out, v.text); break;
    case JsonValue::Type::Array: {
      out.push_back('[');
      bool first = true;
      for (const JsonValue& item : v.items) {
        if (!first) out.push_back(',');
        first = false;
        write(out, item);
      }
      out.push_back(']');
      break;
    }
    case JsonValue::Type::Object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : v.members) {
        if (!first) out.push_back(',');
        first = false;
        append_json_quoted(out, key);
        out.push_back(':');
        write(out, member);
      }
      out.push_back('}');
      break;
    }
  }
}

}  // namespace

std::optional<std::string> JsonValue::string_member(const std::string& key) const {
  if (type != Type::Object) return std::nullopt;
  auto it = members.find(key);
  if (it == members.end() || it->second.type != Type::String) return std::nullopt;
  // Returns a copy, and an empty string is still a value, distinct from nullopt.
  return it->second.text;
}

std::optional<JsonValue> parse_json(std::string_view input, JsonParseError& error, int max_levels) {
  return Reader(input).document(error, max_levels);
}

// Leaves `value` with moved-from strings, so they should not be read afterwards. A key of the
// wrong type counts as absent: {"op":5} keeps "test", whereas {"op":""} makes op empty.
Request request_from(JsonValue&& value) {
  // The strings are moved out: a text of megabytes is not copied again.
  auto take = [&](const char* key, std::string& field) {
    if (value.type != JsonValue::Type::Object) return;
    auto it = value.members.find(key);
    if (it != value.members.end() && it->second.type == JsonValue::Type::String) field = std::move(it->second.text);
  };
  Request r;
  take("op", r.op);
  take("pattern", r.pattern);
  take("flags", r.flags);
  take("text", r.text);
  take("replacement", r.replacement);
  return r;
}

// Moves out of a temporary copy, so the caller's value stays intact at the cost of copying the
// whole tree.
Request request_from(const JsonValue& value) { return request_from(JsonValue(value)); }

// Only malformed JSON gives the message. A valid line such as 5 that is not an object gives a
// Request with its defaults.
std::variant<Request, std::string> parse_request(std::string_view line, int max_levels) {
  JsonParseError error;
  std::optional<JsonValue> value = parse_json(line, error, max_levels);
  if (!value) return error.message;
  // The move selects the overload that takes the strings; without it the whole parsed tree would
  // be copied.
  return request_from(std::move(*value));
}

std::string write_json(const JsonValue& value) {
  std::string out;
  write(out, value);
  return out;
}

}  // namespace tb::sidecar
