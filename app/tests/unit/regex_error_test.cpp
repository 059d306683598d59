/*
 * Pins the exact JSON text produced for regex errors. Each factory function builds a RegexError,
 * which is then turned into JSON by both serialize_regex_error() and
 * regex_error_to_invoke_error(), and the two must agree. The remaining tests cover non-ASCII and
 * malformed message text.
 */
#include "commands/regex/regex_error.h"

#include <gtest/gtest.h>

namespace tb {
namespace {

TEST(RegexError, JsonHasSortedKeysPerKind) {
  // The table fixes which keys a kind carries: an absent construct leaves its key out instead of
  // writing null, and an oversized input reports both its size and the limit, here 10,000,001
  // against 10,000,000.
  struct Case {
    const char* name;
    RegexError error;
    const char* json;
  } cases[] = {
      {"invalid pattern", regex_error_invalid_pattern("bad"),
       R"({"kind":"InvalidPattern","message":"bad"})"},
      {"input too large", regex_error_input_too_large(10000001),
       R"({"got_bytes":10000001,"kind":"InputTooLarge","limit_bytes":10000000})"},
      {"output too large carries only its limit", regex_error_output_too_large(),
       R"({"kind":"OutputTooLarge","limit_bytes":10000000})"},
      {"match limit", regex_error_safety_limit("Match"),
       R"({"kind":"SafetyLimitExceeded","limit":10000,"what":"Match"})"},
      {"replacement limit", regex_error_safety_limit("Replacement"),
       R"({"kind":"SafetyLimitExceeded","limit":10000,"what":"Replacement"})"},
      {"sidecar", regex_error_sidecar("ruby", "gone"),
       R"({"engine":"ruby","kind":"Sidecar","message":"gone"})"},
      {"not supported without construct", regex_error_engine_not_supported("go", std::nullopt),
       R"({"flavor":"go","kind":"EngineNotSupported"})"},
      {"not supported with construct", regex_error_engine_not_supported("go", "lookbehind"),
       R"({"construct":"lookbehind","flavor":"go","kind":"EngineNotSupported"})"},
      {"timeout", regex_error_timeout("java"), R"({"engine":"java","kind":"Timeout"})"},
      {"other keeps its em dash",
       regex_error_other("engine failed to populate replacement — internal contract violation"),
       R"({"kind":"Other","message":"engine failed to populate replacement — internal contract violation"})"},
  };
  for (const Case& c : cases) {
    // Comparing the dumped text, not parsed objects, makes key order part of the check.
    EXPECT_EQ(serialize_regex_error(c.error).dump(), c.json) << c.name;
    EXPECT_EQ(regex_error_to_invoke_error(c.error).dump(), c.json) << c.name;
  }
}

TEST(RegexError, ContractTextIs69Bytes) {
  // The text has 67 characters; the em dash takes three bytes in UTF-8, hence 69. A source file
  // saved in another encoding would fail here.
  EXPECT_EQ(std::string("engine failed to populate replacement — internal contract violation").size(),
            69u);
}

TEST(RegexError, InvalidUtf8InAMessageStillSerialises) {
  // The byte 0xFF cannot occur in valid UTF-8, so this message cannot be written to JSON
  // unchanged.
  const Json j = regex_error_to_invoke_error(regex_error_other("bad \xff byte"));
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j["kind"], "Other");
}

}  // namespace
}  // namespace tb
