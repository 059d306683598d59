// A strict JSON reader for request lines: one value, white space around it,
// nesting refused beyond 128 levels. It keeps only what a request needs (the
// string members of a top-level object; later duplicates win) and skips the
// rest while still checking it.
#include "request_reader.h"

#include <cstdint>

#include "tavelbrook/line_protocol.h"
#include "tavelbrook/system_text.h"

namespace tb::postgres {

namespace {

constexpr int kMaxDepth = 128;

// A single forward pass: parse() calls value(), which picks a reader by the first byte, and
// array() and object() call value() again for what they hold. Each reader starts with pos_ on the
// first byte of its construct and, on success, leaves it just past the last. A false return
// unwinds through all callers at once, so nothing is read after a failure.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  // A top-level value that is not an object, such as 3 or [], is accepted and leaves req as it was
  // passed in. On failure req may already hold members read before the error.
  bool parse(Request& req, std::string& error) {
    skip_ws();
    if (!value(0, &req)) {
      error = message_;
      return false;
    }
    skip_ws();
    if (pos_ < s_.size()) {
      error = where("trailing characters");
      return false;
    }
    return true;
  }

 private:
  // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte letter
  // moves the column by one. With pos_ at the end of the input the column is that of the last
  // character: {"a" without its colon gives 4, while {"a" 1} stops on the 1 and gives 6.
  std::string where(const std::string& what) const {
    // Columns count characters, from 1.
    std::size_t col = 1;
    for (std::size_t i = 0; i < pos_ && i < s_.size(); ++i)
      if ((static_cast<unsigned char>(s_[i]) & 0xC0) != 0x80) ++col;
    if (pos_ >= s_.size() && col > 1) --col;
    return what + " at line 1 column " + std::to_string(col);
  }
  // The position is taken from pos_ at the time of the call, so a caller must leave pos_ on the
  // offending byte. The first message is kept, and the fixed false result lets callers return the
  // call directly.
  bool fail(const std::string& what) {
    if (message_.empty()) message_ = where(what);
    return false;
  }
  void skip_ws() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  // The outermost array or object has depth 1, so 128 open brackets pass and the 129th is refused
  // before its contents are read. top is non-null just for the outermost value; array() takes no
  // such pointer, so objects inside a list cannot fill the request.
  bool value(int depth, Request* top) {
    if (pos_ >= s_.size()) return fail("EOF while parsing a value");
    const char c = s_[pos_];
    if (c == '{') return object(depth + 1, top);
    if (c == '[') return array(depth + 1);
    if (c == '"') {
      // The text is thrown away, but it is still decoded so that a bad escape in a skipped member
      // fails the request.
      std::string ignored;
      return string(ignored);
    }
    if (c == 't') return literal("true");
    if (c == 'f') return literal("false");
    if (c == 'n') return literal("null");
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    return fail("expected value");
  }
  // Stops after the word itself: in "truex" the x is left for the caller, which refuses it as a
  // stray character.
  bool literal(const char* word) {
    for (const char* w = word; *w; ++w, ++pos_)
      if (pos_ >= s_.size() || s_[pos_] != *w) return fail(pos_ >= s_.size() ? "EOF while parsing a value" : "expected ident");
    return true;
  }
  bool number() {
    if (s_[pos_] == '-') ++pos_;
    if (pos_ >= s_.size()) return fail("EOF while parsing a value");
    // A leading zero stands alone, so "01" ends here after the 0 and the 1 is refused by whoever
    // reads next.
    if (s_[pos_] == '0') {
      ++pos_;
    } else if (s_[pos_] >= '1' && s_[pos_] <= '9') {
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    } else {
      return fail("invalid number");
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (pos_ >= s_.size() || s_[pos_] < '0' || s_[pos_] > '9') return fail("invalid number");
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (pos_ >= s_.size() || s_[pos_] < '0' || s_[pos_] > '9') return fail("invalid number");
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    }
    return true;
  }
  bool hex4(std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= s_.size()) return fail("EOF while parsing a string");
      const char h = s_[pos_];
      int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
      // pos_ still points at the bad digit, so the reported column is that of the digit and not of
      // the backslash.
      if (d < 0) return fail("invalid escape");
      v = v * 16 + static_cast<std::uint32_t>(d);
      ++pos_;
    }
    return true;
  }
  // Decodes onto the end of out without clearing it, so callers pass an empty string. pos_ must be
  // on the opening quote.
  bool string(std::string& out) {
    ++pos_;  // opening quote
    for (;;) {
      if (pos_ >= s_.size()) return fail("EOF while parsing a string");
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string");
      if (c != '\\') {
        // Copy the run of plain bytes up to the next quote, backslash or control.
        const std::size_t run = 1 + sidecar::plain_json_run(s_.data() + pos_ + 1, s_.size() - pos_ - 1);
        out.append(s_.data() + pos_, run);
        pos_ += run;
        continue;
      }
      ++pos_;
      if (pos_ >= s_.size()) return fail("EOF while parsing a string");
      const char e = s_[pos_++];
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
          std::uint32_t v = 0;
          if (!hex4(v)) return false;
          if (v >= 0xD800 && v <= 0xDBFF) {
            if (pos_ + 1 < s_.size() && s_[pos_] == '\\' && s_[pos_ + 1] == 'u') {
              pos_ += 2;
              std::uint32_t lo = 0;
              if (!hex4(lo)) return false;
              if (lo < 0xDC00 || lo > 0xDFFF) return fail("lone leading surrogate in hex escape");
              v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
            } else {
              return fail("lone leading surrogate in hex escape");
            }
          } else if (v >= 0xDC00 && v <= 0xDFFF) {
            return fail("lone trailing surrogate in hex escape");
          }
          sidecar::append_utf8(out, static_cast<char32_t>(v));
          break;
        }
        // The escape letter was already consumed, so pos_ steps back to make the column point at
        // it.
        default: --pos_; return fail("invalid escape");
      }
    }
  }
  bool array(int depth) {
    if (depth > kMaxDepth) return fail("recursion limit exceeded");
    ++pos_;
    skip_ws();
    // An empty list is recognised here alone. After a comma value() must find something, so [1,]
    // fails on the bracket.
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      skip_ws();
      if (!value(depth, nullptr)) return false;
      skip_ws();
      if (pos_ >= s_.size()) return fail("EOF while parsing a list");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return fail("expected `,` or `]`");
    }
  }
  bool object(int depth, Request* top) {
    if (depth > kMaxDepth) return fail("recursion limit exceeded");
    ++pos_;
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      skip_ws();
      if (pos_ >= s_.size()) return fail("EOF while parsing an object");
      // This also refuses a trailing comma, since the closing brace in {"op":"test",} is not a
      // quote.
      if (s_[pos_] != '"') return fail("key must be a string");
      std::string key;
      if (!string(key)) return false;
      skip_ws();
      if (pos_ >= s_.size()) return fail("EOF while parsing an object");
      if (s_[pos_] != ':') return fail("expected `:`");
      ++pos_;
      skip_ws();
      std::string* field = nullptr;
      if (top != nullptr) {
        if (key == "op") field = &top->op;
        if (key == "pattern") field = &top->pattern;
        if (key == "flags") field = &top->flags;
        if (key == "text") field = &top->text;
        if (key == "replacement") field = &top->replacement;
      }
      if (field != nullptr && pos_ < s_.size() && s_[pos_] == '"') {
        // A fresh string is needed because string() appends: decoding straight into the field
        // would join a duplicate key's value to the earlier one.
        std::string v;
        if (!string(v)) return false;
        *field = std::move(v);
      } else {
        if (!value(depth, nullptr)) return false;
        // A key whose value is not a string takes its default again.
        if (field != nullptr) *field = field == &top->op ? "test" : "";
      }
      skip_ws();
      if (pos_ >= s_.size()) return fail("EOF while parsing an object");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return fail("expected `,` or `}`");
    }
  }

  // A view of the caller's line, which must outlive the reader.
  std::string_view s_;
  // Byte index of the next unread byte; it is tested against the size before each read.
  std::size_t pos_ = 0;
  std::string message_;
};

}  // namespace

// out is reset first and filled from a separate request only on success, so after a failure it
// holds the defaults and never a half-read mixture.
bool read_request(std::string_view line, Request& out, std::string& error) {
  out = Request{};
  Reader r(line);
  Request got;
  if (!r.parse(got, error)) return false;
  out = std::move(got);
  return true;
}

}  // namespace tb::postgres
