// The block-at-a-time UTF-8 check and JSON quoting against plain byte-by-byte
// versions: every odd byte is put at every place of an eight-byte block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tavelbrook/line_protocol.h"

namespace {

// Leads of 0 to 17 put each odd piece at every offset of an eight-byte block, in more than one
// block. The tails end the string right after it, inside a block, or beyond a further full block.
// 16 pieces, 18 leads and 3 tails make 864 strings.
std::vector<std::string> probes() {
  const char* odd[] = {"\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9D\x84\x9E", "\xC3", "\x80", "\xE0\x80\xAF", "\xED\xA0\x80",
                       "\xF4\x90\x80\x80", "\xFF", "\"", "\\", "\n", "\x01", "\x1F", " ", "\x7F"};
  std::vector<std::string> out;
  for (const char* o : odd)
    for (std::size_t lead = 0; lead < 18; ++lead)
      for (std::size_t tail : {std::size_t{0}, std::size_t{3}, std::size_t{9}})
        out.push_back(std::string(lead, 'a') + o + std::string(tail, 'z'));
  return out;
}

// Byte by byte, as the rules read.
bool reference_valid_utf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned cp;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII, so two-byte
    // results need no range check later.
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    else return false;
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Judged on the decoded value: E0 80 AF gives 0x2F, below 0x800, ED A0 80 gives 0xD800, and F4
    // 90 80 80 gives 0x110000.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::string reference_quote(const std::string& s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\b') out += "\\b";
    else if (c == '\f') out += "\\f";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20) out += std::string("\\u00") + kHex[c >> 4] + kHex[c & 0xF];
    else out.push_back(ch);
  }
  return out + "\"";
}

TEST(TextBlocks, AgreeWithByteByByteReadings) {
  for (const std::string& s : probes()) {
    EXPECT_EQ(tb::sidecar::is_valid_utf8(s), reference_valid_utf8(s)) << s;
    std::string quoted;
    tb::sidecar::append_json_quoted(quoted, s);
    EXPECT_EQ(quoted, reference_quote(s)) << s;
    // Counts the leading bytes that need no escape. 0x7F and bytes from 0x80 up count as plain,
    // valid UTF-8 or not, so nine letters before a quote give 9.
    std::size_t plain = 0;
    while (plain < s.size() && s[plain] != '"' && s[plain] != '\\' && static_cast<unsigned char>(s[plain]) >= 0x20)
      ++plain;
    EXPECT_EQ(tb::sidecar::plain_json_run(s.data(), s.size()), plain) << s;
  }
}

}  // namespace
