#include "main/call_json.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "engine_host/utf8.h"

namespace tb {
namespace {

// Deeper texts are left to Json::parse, which keeps its own stack.
constexpr int kMaxDepth = 256;

class DirectReader {
 public:
  explicit DirectReader(std::string_view text) : s_(text.data()), end_(text.data() + text.size()) {}

  std::optional<Json> read_document() {
    skip_space();
    Json value;
    if (!read_value(value, 0)) return std::nullopt;
    skip_space();
    if (s_ != end_) return std::nullopt;
    return value;
  }

 private:
  void skip_space() {
    while (s_ != end_ && (*s_ == ' ' || *s_ == '\t' || *s_ == '\n' || *s_ == '\r')) ++s_;
  }

  bool literal(const char* word, Json value, Json& out) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(end_ - s_) < n || std::memcmp(s_, word, n) != 0) return false;
    s_ += n;
    out = std::move(value);
    return true;
  }

  bool read_value(Json& out, int depth) {
    if (s_ == end_ || depth > kMaxDepth) return false;
    switch (*s_) {
      case '{': return read_object(out, depth + 1);
      case '[': return read_array(out, depth + 1);
      case '"': {
        std::string text;
        if (!read_string(text)) return false;
        out = Json(std::move(text));
        return true;
      }
      case 't': return literal("true", Json(true), out);
      case 'f': return literal("false", Json(false), out);
      case 'n': return literal("null", Json(nullptr), out);
      default: return read_integer(out);
    }
  }

  bool read_object(Json& out, int depth) {
    ++s_;  // {
    out = Json::object();
    skip_space();
    if (s_ != end_ && *s_ == '}') {
      ++s_;
      return true;
    }
    for (;;) {
      std::string key;
      if (s_ == end_ || *s_ != '"' || !read_string(key)) return false;
      skip_space();
      if (s_ == end_ || *s_ != ':') return false;
      ++s_;
      skip_space();
      // Json::parse keeps the first place and the last value of a repeated
      // key; such texts are left to it.
      if (out.contains(key)) return false;
      Json& member = out[std::move(key)];
      if (!read_value(member, depth)) return false;
      skip_space();
      if (s_ == end_) return false;
      if (*s_ == '}') {
        ++s_;
        return true;
      }
      if (*s_ != ',') return false;
      ++s_;
      skip_space();
    }
  }

  bool read_array(Json& out, int depth) {
    ++s_;  // [
    out = Json::array();
    skip_space();
    if (s_ != end_ && *s_ == ']') {
      ++s_;
      return true;
    }
    for (;;) {
      out.push_back(Json());
      if (!read_value(out.back(), depth)) return false;
      skip_space();
      if (s_ == end_) return false;
      if (*s_ == ']') {
        ++s_;
        return true;
      }
      if (*s_ != ',') return false;
      ++s_;
      skip_space();
    }
  }

  // Up to 18 digits: every such integer fits, and Json::parse gives a
  // non-negative one the unsigned type and a negative one the signed type.
  bool read_integer(Json& out) {
    const char* p = s_;
    const bool negative = p != end_ && *p == '-';
    if (negative) ++p;
    const char* digits = p;
    std::uint64_t value = 0;
    while (p != end_ && *p >= '0' && *p <= '9') value = value * 10 + static_cast<std::uint64_t>(*p++ - '0');
    const std::size_t n = static_cast<std::size_t>(p - digits);
    if (n == 0 || n > 18 || (n > 1 && *digits == '0')) return false;
    if (p != end_ && (*p == '.' || *p == 'e' || *p == 'E')) return false;
    s_ = p;
    if (negative)
      out = Json(-static_cast<std::int64_t>(value));
    else
      out = Json(value);
    return true;
  }

  // The text has been checked to be UTF-8, so only quotes, backslashes and
  // control characters need a look; the runs between them are copied whole.
  bool read_string(std::string& out) {
    ++s_;  // "
    // Escapes only shorten a text, so the written length is room enough;
    // growing a text of megabytes step by step would copy it again and
    // again onto fresh pages.
    out.reserve(written_length());
    for (;;) {
      const char* run = s_;
      while (s_ != end_ && *s_ != '"' && *s_ != '\\' && static_cast<unsigned char>(*s_) >= 0x20) ++s_;
      out.append(run, s_);
      if (s_ == end_ || static_cast<unsigned char>(*s_) < 0x20) return false;
      if (*s_ == '"') {
        ++s_;
        return true;
      }
      if (end_ - s_ < 2) return false;
      const char c = s_[1];
      s_ += 2;
      switch (c) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = 0;
          if (end_ - s_ < 4) return false;
          for (int k = 0; k < 4; ++k) {
            const char h = *s_++;
            cp <<= 4;
            if (h >= '0' && h <= '9') cp |= static_cast<std::uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f') cp |= static_cast<std::uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') cp |= static_cast<std::uint32_t>(h - 'A' + 10);
            else return false;
          }
          if (cp >= 0xD800 && cp <= 0xDFFF) return false;  // pairs are Json::parse's to judge
          append_utf8(out, cp);
          break;
        }
        default: return false;
      }
    }
  }

  // The length of the string that starts at s_, up to its closing quote
  // or the end of the text.
  std::size_t written_length() const {
    const char* p = s_;
    while (p != end_ && *p != '"') p += (*p == '\\' && end_ - p >= 2) ? 2 : 1;
    return static_cast<std::size_t>(p - s_);
  }

  const char* s_;
  const char* end_;
};

}  // namespace

Json parse_call_json(std::string_view text) {
  if (is_valid_utf8(text)) {
    if (std::optional<Json> value = DirectReader(text).read_document()) return std::move(*value);
  }
  return Json::parse(text.begin(), text.end());
}

}  // namespace tb
