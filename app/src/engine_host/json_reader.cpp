// The strict JSON reader: RFC 8259 grammar, no extensions.
//
// Strings must not hold raw control characters; \u escapes must pair their
// surrogates. Nesting is limited to 128 levels so that a misbehaving engine
// cannot exhaust the stack of the thread that reads its reply.
#include "engine_host/json_reader.h"

#include <cstdint>

#include "tavelbrook/line_protocol.h"

namespace tb {
namespace {

// Parses one JSON text by recursive descent into a tree of JsonValue, or stops at the first fault
// with a message and position. document() drives value(), which picks a parser from the next byte;
// array() and object() call value() again for their contents. All of them share one cursor, pos_,
// that only moves forward apart from a step back onto a bad escape letter. A false return means
// the error text is already set, and callers pass it straight up, so the first fault is the one
// reported.
constexpr int kMaxDepth = 128;

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  Result<JsonValue, std::string> document() {
    skip_space();
    JsonValue v;
    if (!value(v, 0)) return Err{error_};
    skip_space();
    if (pos_ < s_.size()) return Err{at("trailing characters")};
    return v;
  }

 private:
  // A view, not a copy: the text must outlive the reader. The finished tree holds its own strings
  // and does not refer to it.
  std::string_view s_;
  std::size_t pos_ = 0;
  std::string error_;

  std::string at(const std::string& what) const {
    std::size_t line = 1, column = 0;
    for (std::size_t i = 0; i < pos_ && i < s_.size(); ++i) {
      if (s_[i] == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    if (pos_ < s_.size()) ++column;  // the offending character itself
    return what + " at line " + std::to_string(line) + " column " + std::to_string(column);
  }

  // Takes the position from pos_, so the cursor must stand where the fault should be reported
  // before this is called.
  bool fail(const std::string& what) {
    error_ = at(what);
    return false;
  }

  bool eof() const { return pos_ >= s_.size(); }
  // Needs a byte to be left: callers test eof() first.
  char peek() const { return s_[pos_]; }

  void skip_space() {
    while (!eof() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
  }

  bool literal(std::string_view word, JsonValue& v, JsonValue::Type type, bool b) {
    // Near the end substr returns fewer bytes, so a cut-off "nul" fails the comparison. "nullx"
    // passes here and is refused by whatever reads the x next.
    if (s_.substr(pos_, word.size()) != word) return fail("expected value");
    pos_ += word.size();
    v.type = type;
    v.boolean = b;
    return true;
  }

  bool value(JsonValue& v, int depth) {
    if (eof()) return fail("EOF while parsing a value");
    switch (peek()) {
      case 'n': return literal("null", v, JsonValue::Type::Null, false);
      case 't': return literal("true", v, JsonValue::Type::Bool, true);
      case 'f': return literal("false", v, JsonValue::Type::Bool, false);
      case '"':
        v.type = JsonValue::Type::String;
        return string(v.text);
      case '[': return array(v, depth + 1);
      case '{': return object(v, depth + 1);
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return number(v);
        return fail("expected value");
    }
  }

  bool digits() {
    const std::size_t start = pos_;
    while (!eof() && peek() >= '0' && peek() <= '9') ++pos_;
    return pos_ > start;
  }

  bool number(JsonValue& v) {
    const std::size_t start = pos_;
    if (peek() == '-') ++pos_;
    if (eof()) return fail("EOF while parsing a value");
    // A leading zero must stand alone: "0", "-0" and "0.5" pass, "01" does not.
    if (peek() == '0') {
      ++pos_;
      if (!eof() && peek() >= '0' && peek() <= '9') return fail("invalid number");
    } else if (!digits()) {
      return fail("invalid number");
    }
    if (!eof() && peek() == '.') {
      ++pos_;
      if (!digits()) return fail("invalid number");
    }
    if (!eof() && (peek() == 'e' || peek() == 'E')) {
      ++pos_;
      if (!eof() && (peek() == '+' || peek() == '-')) ++pos_;
      if (!digits()) return fail("invalid number");
    }
    v.type = JsonValue::Type::Number;
    // The token is kept unconverted, so "1.50e3" stays distinct from "1500" and large integers
    // lose no digits.
    v.text.assign(s_.substr(start, pos_ - start));
    return true;
  }

  bool hex4(std::uint32_t& out) {
    // Checked once for all four digits, so the loop can index without testing for the end.
    if (pos_ + 4 > s_.size()) return fail("EOF while parsing a string");
    out = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[pos_];
      out <<= 4;
      if (c >= '0' && c <= '9') out |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') out |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') out |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return fail("invalid escape");
      ++pos_;
    }
    return true;
  }

  // Surrogates never arrive here, as escape() has paired or refused them. For example, 0x20AC
  // takes the three-byte branch and becomes E2 82 AC.
  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool escape(std::string& out) {
    if (eof()) return fail("EOF while parsing a string");
    const char c = s_[pos_++];
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      // Steps back so that the error points at the bad letter, not the byte after it.
      default: --pos_; return fail("invalid escape");
    }
    std::uint32_t cp;
    if (!hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone trailing surrogate in hex escape");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (s_.substr(pos_, 2) != "\\u") return fail("lone leading surrogate in hex escape");
      pos_ += 2;
      std::uint32_t low;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
      // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, cp);
    return true;
  }

  // The caller has checked that the text is valid UTF-8, so bytes at or above
  // 0x80 are copied as they stand. A reply's texts are as long as the
  // subject, so the plain runs between escapes are found many bytes at a time.
  bool string(std::string& out) {
    ++pos_;  // opening quote
    while (true) {
      const std::size_t run = pos_;
      pos_ += sidecar::plain_json_run(s_.data() + pos_, s_.size() - pos_);
      out.append(s_.substr(run, pos_ - run));
      if (eof()) return fail("EOF while parsing a string");
      const char c = s_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c == '\\') {
        ++pos_;
        if (!escape(out)) return false;
        continue;
      }
      // The run ended on neither a quote nor a backslash, which leaves a raw control character.
      return fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
  }

  bool array(JsonValue& v, int depth) {
    // The outermost container has depth 1, so 128 nested brackets are accepted and the 129th is
    // refused before it recurses.
    if (depth > kMaxDepth) return fail("recursion limit exceeded");
    ++pos_;
    v.type = JsonValue::Type::Array;
    skip_space();
    if (!eof() && peek() == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      skip_space();
      // The element is parsed in place. The reference stays valid because deeper calls grow only
      // the element's own vectors, not this one.
      v.items.emplace_back();
      if (!value(v.items.back(), depth)) return false;
      skip_space();
      if (eof()) return fail("EOF while parsing a list");
      if (peek() == ',') {
        ++pos_;
        // Goes back to require a value, so "[1,]" fails with "expected value"; only the test
        // before the loop accepts an empty list.
        continue;
      }
      if (peek() == ']') {
        ++pos_;
        return true;
      }
      return fail("expected `,` or `]`");
    }
  }

  bool object(JsonValue& v, int depth) {
    if (depth > kMaxDepth) return fail("recursion limit exceeded");
    ++pos_;
    v.type = JsonValue::Type::Object;
    skip_space();
    if (!eof() && peek() == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      skip_space();
      if (eof()) return fail("EOF while parsing an object");
      if (peek() != '"') return fail("key must be a string");
      std::string key;
      if (!string(key)) return false;
      skip_space();
      if (eof()) return fail("EOF while parsing an object");
      if (peek() != ':') return fail("expected `:`");
      ++pos_;
      skip_space();
      // Appended without looking for an equal key, so {"a":1,"a":2} yields two members in order
      // and the caller can detect the repeat.
      v.members.emplace_back(std::move(key), JsonValue{});
      if (!value(v.members.back().second, depth)) return false;
      skip_space();
      if (eof()) return fail("EOF while parsing an object");
      if (peek() == ',') {
        ++pos_;
        // Another key must follow, so a comma before the closing brace fails with "key must be a
        // string".
        continue;
      }
      if (peek() == '}') {
        ++pos_;
        return true;
      }
      return fail("expected `,` or `}`");
    }
  }
};

}  // namespace

Result<JsonValue, std::string> read_json_value(std::string_view text) {
  return Reader(text).document();
}

}  // namespace tb
