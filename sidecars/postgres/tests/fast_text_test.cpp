// The request path's block-at-a-time helpers against the shared byte-by-byte
// ones: every odd byte is put at every place of an eight-byte block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fast_text.h"
#include "tavelbrook/line_protocol.h"

namespace {

// Sixteen odd pieces, 18 lead lengths and three tails give 864 strings. Leads of 0 to 17 put each
// piece at every offset of two eight-byte blocks and across their borders, and the tails decide
// whether bytes follow it. The pieces include whole characters, cut-off and overlong sequences, an
// encoded surrogate and a value above U+10FFFF.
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

TEST(PostgresFastText, AgreesWithTheSharedHelpers) {
  for (const std::string& s : probes()) {
    EXPECT_EQ(tb::postgres::valid_utf8(s), tb::sidecar::is_valid_utf8(s)) << s;
    std::string fast, shared;
    tb::postgres::append_quoted(fast, s);
    tb::sidecar::append_json_quoted(shared, s);
    EXPECT_EQ(fast, shared) << s;
    // The expected run is counted byte by byte; space, 0x7F and bytes from 0x80 up count as plain.
    std::size_t plain = 0;
    while (plain < s.size() && s[plain] != '"' && s[plain] != '\\' && static_cast<unsigned char>(s[plain]) >= 0x20)
      ++plain;
    EXPECT_EQ(tb::postgres::plain_run(s.data(), s.size()), plain) << s;
  }
}

}  // namespace
