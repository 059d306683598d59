/*
 * Checks reading of lines, UTF-8 validity and JSON quoting at their edges. Line tests put exact
 * bytes into a temporary stream and call read_line on it repeatedly, so they also check where each
 * call leaves the stream for the next.
 */
#include "tavelbrook/line_protocol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tb::sidecar {
namespace {

// The caller owns the stream and must close it, which also deletes the temporary file. The rewind
// lets reading start at the first byte written.
std::FILE* feed(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

TEST(LineProtocol, ReadsLinesUpToEndOfInput) {
  // The explicit length 3 keeps the NUL, which would otherwise end the literal after "a".
  const std::string nul_and_long = std::string("a\0b", 3) + std::string(3 << 20, 'x');
  std::FILE* f = feed("one\n\n" + nul_and_long + "\nlast without feed");
  std::string line;
  std::vector<std::string> got;
  while (read_line(f, line) == ReadStatus::Line) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "", nul_and_long, "last without feed"}));
  std::fclose(f);
}

TEST(LineProtocol, LimitCountsTheLineFeed) {
  std::string line;
  std::FILE* exact = feed("abcd\n");
  EXPECT_EQ(read_line(exact, line, 5), ReadStatus::Line);
  std::fclose(exact);
  std::FILE* over = feed("abcde\nnext\n");
  EXPECT_EQ(read_line(over, line, 5), ReadStatus::TooLong);
  // "abcde" and its line feed make 6 bytes against a limit of 5. The refused line must still be
  // consumed to its end, or this read would return its remainder instead of "next".
  EXPECT_EQ(read_line(over, line, 5), ReadStatus::Line);
  EXPECT_EQ(line, "next");
  std::fclose(over);
}

TEST(LineProtocol, Utf8Validity) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  } cases[] = {
      {"ascii", "abc", true},
      {"two-byte", "\xC3\xA9", true},
      {"astral", "\xF0\x9F\x98\x80", true},
      {"lone continuation", "\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"truncated", "\xE2\x82", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.name;
}

TEST(LineProtocol, JsonQuoteEscapesOnlyWhatJsonRequires) {
  EXPECT_EQ(json_quote("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(json_quote("\n\r\t\b\f"), R"("\n\r\t\b\f")");
  EXPECT_EQ(json_quote(std::string("\x01\x1f", 2)), R"("\u0001\u001f")");
  EXPECT_EQ(json_quote("é😀/<"), "\"é😀/<\"");
  EXPECT_EQ(json_quote(std::string("\0", 1)), R"("\u0000")");
}

}  // namespace
}  // namespace tb::sidecar
