/*
 * Compares the JSON line that write_sidecar_request builds with text written out by hand, byte for
 * byte. One table fixes the key order and the escapes, a second test feeds in every byte value,
 * and a third moves a single special byte through texts of several lengths. The tests share no
 * state and start no engine process.
 */
#include "engine_host/request_writer.h"

#include <gtest/gtest.h>

#include <utility>

namespace tb {
namespace {

struct WriterCase {
  const char* name;
  SidecarRequest request;
  std::string line;
};

TEST(RequestWriter, KeyOrderAndEscapes) {
  const WriterCase cases[] = {
      {"test request: op pattern flags text flavor",
       {"test", "a+", "gi", "aa", std::nullopt, "go"},
       R"({"op":"test","pattern":"a+","flags":"gi","text":"aa","flavor":"go"})"},
      {"replace request puts replacement before flavor",
       {"replace", "(a)", "", "xa", "[$1]", "java"},
       R"j({"op":"replace","pattern":"(a)","flags":"","text":"xa","replacement":"[$1]","flavor":"java"})j"},
      {"no flavor, no key",
       {"test", "", "", "", std::nullopt, std::nullopt},
       R"({"op":"test","pattern":"","flags":"","text":""})"},
      {"empty flavor is still written",
       {"test", "", "", "", std::nullopt, ""},
       R"({"op":"test","pattern":"","flags":"","text":"","flavor":""})"},
      {"quote, backslash and the short escapes",
       {"test", "\"\\", "", "\b\t\n\f\r", std::nullopt, std::nullopt},
       R"({"op":"test","pattern":"\"\\","flags":"","text":"\b\t\n\f\r"})"},
      {"other control characters as lower-case \\u00xx",
       {"test", std::string("\x00\x01\x1b\x1f", 4), "", "", std::nullopt, std::nullopt},
       R"({"op":"test","pattern":"\u0000\u0001\u001b\u001f","flags":"","text":""})"},
      {"DEL, slash, non-ASCII and separators stay raw",
       {"test", "\x7f/é\u2028😀", "", "<&>", std::nullopt, std::nullopt},
       "{\"op\":\"test\",\"pattern\":\"\x7f/é\u2028😀\",\"flags\":\"\",\"text\":\"<&>\"}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_sidecar_request(c.request), c.line) << c.name;
  }
}

TEST(RequestWriter, NeverHoldsARawLineFeed) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  // The same 256 bytes go into all five fields after op, so one field written without escaping is
  // enough to fail the test.
  const std::string line =
      write_sidecar_request({"replace", every_byte, every_byte, every_byte, every_byte, every_byte});
  // A request ends at its line feed, so a raw one inside a value would cut the request in two.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(line.find('\r'), std::string::npos);
}

// Long texts are scanned many bytes at a time: a byte that needs an escape
// must be found wherever it falls in a block, and at the ragged end.
TEST(RequestWriter, EscapesFoundAtEveryOffsetOfALongText) {
  // 0x1f and 0x20 sit on either side of the escape limit. 0xff is negative where char is signed,
  // so a signed comparison with 0x20 would wrongly take it for a control character.
  const std::pair<char, std::string> specials[] = {
      {'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\x00', "\\u0000"},
      {'\x1f', "\\u001f"}, {'\x20', " "}, {'\x7f', "\x7f"}, {'\xff', "\xff"}};
  // The lengths lie on and around multiples of 16: 47 is two sixteens with 15 left over, 64 is
  // four with none.
  for (std::size_t length : {1u, 15u, 16u, 17u, 47u, 64u}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const auto& [byte, written] : specials) {
        std::string text(length, 'a');
        text[at] = byte;
        // With length 17 and at 16 this gives sixteen a's, the written form and no tail.
        const std::string expected = R"({"op":"test","pattern":"","flags":"","text":")" +
                                     std::string(at, 'a') + written +
                                     std::string(length - at - 1, 'a') + "\"}";
        EXPECT_EQ(write_sidecar_request({"test", "", "", text, std::nullopt, std::nullopt}),
                  expected)
            << "length " << length << ", byte " << int(static_cast<unsigned char>(byte))
            << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace tb
