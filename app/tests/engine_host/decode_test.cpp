/*
 * Checks the two steps from an engine's reply line to the result of a call. The decoder turns a
 * line into a SidecarResponse or refuses it with an error text; the mappers then turn that
 * response into matches, a replacement or a typed RegexError. The refusal table calls the decoder
 * directly, while the accepted forms and the mapping tests go through a helper that reports a line
 * the decoder should have taken. An engine's own error reply is therefore a success for the first
 * step and becomes a failure only in the second. The tests share no state and can run in any
 * order.
 */
#include "engine_host/decode.h"

#include <gtest/gtest.h>

namespace tb {
namespace {

using Status = SidecarResponse::Status;
using Captures = std::vector<std::optional<std::string>>;

// A refused line is recorded as a failure together with its text and the decoder's error, and an
// empty response is returned so that the calling test goes on. It uses EXPECT because ASSERT
// cannot be used in a function that returns a value.
SidecarResponse decoded(const std::string& line) {
  auto r = decode_sidecar_response(line);
  EXPECT_TRUE(r.ok()) << line << "\n  " << (r.ok() ? "" : r.error());
  return r.ok() ? std::move(r).value() : SidecarResponse{};
}

TEST(ReplyDecoding, AcceptedForms) {
  // Object form, keys in any order, unknown keys ignored at every level.
  auto r = decoded(
      R"({"matches":[{"index":3,"match":"ab","captures":["b",null],"groups":{"g":"b"},"length":2}],)"
      R"("engine":"x","status":"ok"})" "\n");
  // The matches stand before the status in this line, so the decoder has to hold on to them until
  // it knows what kind of reply it is reading.
  ASSERT_EQ(r.status, Status::Ok);
  // ASSERT ends the test here because the next line indexes the vector unchecked. The later checks
  // with at(0) throw on an empty vector instead, which also fails the test.
  ASSERT_EQ(r.matches.size(), 1u);
  // The fields are text, index, groups and captures, in an order of their own and not that of the
  // keys. A null capture becomes an absent value, which is not the same as an empty string.
  EXPECT_EQ(r.matches[0], (SidecarMatch{"ab", 3, {{"g", "b"}}, Captures{"b", std::nullopt}}));

  // Only match and index: empty groups and captures.
  r = decoded(R"({"status":"ok","matches":[{"match":"","index":0}]})");
  EXPECT_EQ(r.matches.at(0), (SidecarMatch{"", 0, {}, {}}));

  // An empty list is a full answer meaning no match; leaving the key out is refused in the table
  // below.
  r = decoded(R"({"status":"ok","matches":[]})");
  EXPECT_EQ(r.status, Status::Ok);
  EXPECT_TRUE(r.matches.empty());

  // The largest offset, and white space around the value.
  r = decoded(" \t{\"status\":\"ok\",\"matches\":[{\"match\":\"a\",\"index\":18446744073709551615}]}\r\n");
  // This is 2^64-1. A decoder that went through a double would round it up to 2^64, so the digits
  // must be read as an integer; one more is refused as out of range.
  EXPECT_EQ(r.matches.at(0).index, 18446744073709551615ull);

  r = decoded(R"({"status":"ok_replace","result":"x[a]"})");
  EXPECT_EQ(r.status, Status::OkReplace);
  EXPECT_EQ(r.result, "x[a]");
  // The list is optional in a replace reply, while the result is not.
  EXPECT_TRUE(r.replacements.empty());

  r = decoded(R"({"status":"ok_replace","result":"XbX","replacements":[[0,0,"X"],[1,4,"X"]]})");
  // Each triple is start, end and new text. The offsets belong to the text before replacing: the
  // end 4 would lie past the three bytes of "XbX". An empty range such as 0 to 0 is an insertion.
  EXPECT_EQ(r.replacements, (std::vector<Replacement>{{0, 0, "X"}, {1, 4, "X"}}));

  r = decoded(R"({"message":"bad","status":"error","matches":"ignored here"})");
  // An error reply needs only its message, so a string in place of the list of matches does not
  // make the line invalid.
  EXPECT_EQ(r.status, Status::Error);
  EXPECT_EQ(r.message, "bad");

  // A group name given twice keeps the last value.
  r = decoded(R"({"status":"ok","matches":[{"match":"a","index":0,"groups":{"n":"1","n":"2"}}]})");
  // Group names come from the pattern and fill a map, so repeating one is allowed, while a
  // repeated fixed key such as status or match refuses the line.
  EXPECT_EQ(r.matches.at(0).groups.at("n"), "2");

  // Escapes as the engines write them: \u003c, surrogate pairs, \/.
  r = decoded(R"({"status":"error","message":"\u003c\ud83d\ude00\/\u2028\"\\"})");
  EXPECT_EQ(r.message, "<😀/\u2028\"\\");

  // Positional forms.
  r = decoded(R"(["ok",[["a",1],["b",2,{"n":"b"}],["c",3,{},[null,"x"]]]])");
  // A positional match is text, index, then optionally groups and captures. Captures can only be
  // the fourth element, so the third match carries an empty {} to reach them. Two to four elements
  // are accepted; one and five are refused below.
  ASSERT_EQ(r.matches.size(), 3u);
  EXPECT_EQ(r.matches[0], (SidecarMatch{"a", 1, {}, {}}));
  EXPECT_EQ(r.matches[1], (SidecarMatch{"b", 2, {{"n", "b"}}, {}}));
  EXPECT_EQ(r.matches[2], (SidecarMatch{"c", 3, {}, Captures{std::nullopt, "x"}}));
  r = decoded(R"(["ok_replace","out"])");
  EXPECT_EQ(r.result, "out");
  r = decoded(R"(["ok_replace","out",[[1,2,"t"]]])");
  EXPECT_EQ(r.replacements.size(), 1u);
  r = decoded(R"(["error","msg"])");
  EXPECT_EQ(r.message, "msg");
}

TEST(ReplyDecoding, RefusedAsAWhole) {
  struct Case {
    const char* name;
    // A std::string and not a C string, because some lines are put together from long runs of a
    // repeated character.
    std::string line;
    std::string error;  // the reader's text, or a part of it
  };
  // Columns count bytes from 1. In "trailing text" the object takes 32, the space is 33 and the x
  // is 34; in the long run the 29 bytes up to the opening quote and 100 letters put the control
  // character at 130. An index must be written as a plain integer, so 1e3 is refused although its
  // value is whole. Keys are case-sensitive, so "Status" counts as an unknown key and the status
  // as missing.
  const Case cases[] = {
      {"bare word", "garbage\n", "expected value at line 1 column 1"},
      {"empty line", "\n", "EOF while parsing a value"},
      {"trailing text", R"({"status":"error","message":"m"} x)", "trailing characters at line 1 column 34"},
      {"second value", R"({"status":"error","message":"m"}{})", "trailing characters"},
      {"not an object", R"("ok")", "invalid type: string \"ok\", expected a reply object"},
      {"missing status", R"({"matches":[]})", "missing field `status`"},
      {"status twice", R"({"status":"ok","status":"ok","matches":[]})", "duplicate field `status`"},
      {"unknown status", R"({"status":"ok_validate"})", "unknown variant `ok_validate`"},
      {"status case", R"({"Status":"ok","matches":[]})", "missing field `status`"},
      {"status not a string", R"({"status":1})", "invalid type: integer `1`, expected a status string"},
      {"missing matches", R"({"status":"ok"})", "missing field `matches`"},
      {"matches twice", R"({"status":"ok","matches":[],"matches":[]})", "duplicate field `matches`"},
      {"missing result", R"({"status":"ok_replace"})", "missing field `result`"},
      {"replacements twice", R"({"status":"ok_replace","result":"","replacements":[],"replacements":[]})",
       "duplicate field `replacements`"},
      {"missing message", R"({"status":"error"})", "missing field `message`"},
      {"message null", R"({"status":"error","message":null})", "invalid type: null, expected a string"},
      {"negative index", R"({"status":"ok","matches":[{"match":"a","index":-1}]})",
       "invalid value: integer `-1`, expected u64"},
      {"fraction index", R"({"status":"ok","matches":[{"match":"a","index":1.5}]})",
       "invalid type: floating point `1.5`, expected u64"},
      {"exponent index", R"({"status":"ok","matches":[{"match":"a","index":1e3}]})",
       "invalid type: floating point `1e3`, expected u64"},
      {"index past 2^64-1", R"({"status":"ok","matches":[{"match":"a","index":18446744073709551616}]})",
       "number out of range"},
      {"index as string", R"({"status":"ok","matches":[{"match":"a","index":"1"}]})", "expected u64"},
      {"missing index", R"({"status":"ok","matches":[{"match":"a"}]})", "missing field `index`"},
      {"match twice", R"({"status":"ok","matches":[{"match":"a","match":"b","index":0}]})",
       "duplicate field `match`"},
      {"captures holds a number", R"({"status":"ok","matches":[{"match":"a","index":0,"captures":[1]}]})",
       "expected a string or null"},
      {"captures null", R"({"status":"ok","matches":[{"match":"a","index":0,"captures":null}]})",
       "invalid type: null"},
      {"group is null", R"({"status":"ok","matches":[{"match":"a","index":0,"groups":{"n":null}}]})",
       "invalid type: null, expected a string"},
      {"raw control character", "{\"status\":\"error\",\"message\":\"a\tb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string"},
      // Long strings are scanned many bytes at a time; the stride must stop
      // at the character itself.
      {"raw control character after a long run",
       "{\"status\":\"error\",\"message\":\"" + std::string(100, 'a') + "\x1f\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 130"},
      {"lone surrogate", R"({"status":"error","message":"\ud800"})", "lone leading surrogate"},
      {"bad escape", R"({"status":"error","message":"\x"})", "invalid escape"},
      {"leading zero", R"({"status":"ok","matches":[{"match":"a","index":01}]})", "invalid number"},
      {"trailing comma", R"({"status":"ok","matches":[],})", "key must be a string"},
      {"short triple", R"({"status":"ok_replace","result":"","replacements":[[0,1]]})",
       "invalid length 2, expected a replacement triple"},
      {"triple with text first", R"({"status":"ok_replace","result":"","replacements":[["x",0,1]]})",
       "expected u64"},
      {"positional match too long", R"(["ok",[["a",1,{},[],5]]])", "invalid length 5"},
      {"positional match too short", R"(["ok",[["a"]]])", "invalid length 1"},
      {"positional reply with extra element", R"(["error","m","x"])", "invalid length 3"},
      {"empty array", "[]", "invalid length 0"},
      {"deep nesting", std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded"},
  };
  for (const auto& c : cases) {
    auto r = decode_sidecar_response(c.line);
    // A line that is wrongly accepted ends the test, since there is no error to read from it. A
    // wrong text only fails its own case and the loop goes on.
    ASSERT_FALSE(r.ok()) << c.name;
    // The expected text is searched for within the error, so an entry may leave out the position
    // or other parts.
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
  }
}

TEST(ReplyMapping, TestReplies) {
  auto ok = decoded(R"({"status":"ok","matches":[{"match":"a","index":1},{"match":"b","index":9,"captures":[null]}]})");
  // The reply itself does not name its engine; the mapper copies the name given here into every
  // match.
  auto out = map_test_reply(ok, "authentic-go");
  ASSERT_TRUE(out.ok());
  ASSERT_EQ(out.value().size(), 2u);
  EXPECT_EQ(out.value()[0], (MatchResult{"a", 1, {}, {}, "authentic-go"}));
  EXPECT_EQ(out.value()[1], (MatchResult{"b", 9, {}, Captures{std::nullopt}, "authentic-go"}));

  auto err = map_test_reply(decoded(R"({"status":"error","message":"unknown op: validate"})"), "n");
  ASSERT_FALSE(err.ok());
  // An error reply counts as an invalid pattern with the engine's words unchanged, even when, as
  // here, they speak of something else.
  EXPECT_EQ(err.error(), regex_error_invalid_pattern("unknown op: validate"));

  auto wrong = map_test_reply(decoded(R"({"status":"ok_replace","result":""})"), "n");
  ASSERT_FALSE(wrong.ok());
  // A well-formed reply to the other kind of call is an error too, and its text names both what
  // came and what was asked.
  EXPECT_EQ(wrong.error(), regex_error_other("sidecar returned ok_replace for a test_regex call"));
}

TEST(ReplyMapping, ReplaceReplies) {
  auto none = map_replace_reply(decoded(R"({"status":"ok_replace","result":"x[a]"})"));
  ASSERT_TRUE(none.ok());
  // The count is the length of the replacement list, so without a list it is 0 whatever the result
  // text holds.
  EXPECT_EQ(none.value(), (ReplaceResult{"x[a]", 0, {}}));

  auto three = map_replace_reply(
      decoded(R"({"status":"ok_replace","result":"XXX","replacements":[[0,1,"X"],[1,2,"X"],[2,3,"X"]]})"));
  ASSERT_TRUE(three.ok());
  // No count is sent: the 3 comes from the three triples, which are also passed on in their order.
  EXPECT_EQ(three.value().count, 3u);
  EXPECT_EQ(three.value().replacements[2], (Replacement{2, 3, "X"}));

  auto err = map_replace_reply(decoded(R"({"status":"error","message":"compile: x"})"));
  EXPECT_EQ(err.error(), regex_error_invalid_pattern("compile: x"));

  auto wrong = map_replace_reply(decoded(R"({"status":"ok","matches":[]})"));
  EXPECT_EQ(wrong.error(), regex_error_other("sidecar returned ok (matches) for a replace_regex call"));
}

// The engine programs' limit and run-time messages become the same typed
// errors the in-process loops give; anything near them stays the engine's
// own text.
TEST(ReplyMapping, LimitMessagesBecomeTypedErrors) {
  // A limit message must match from its first to its last character, so a trailing space or 9999
  // in place of 10000 leaves it an invalid pattern. "RuntimeError: " is a prefix that is cut off,
  // but only at the very start and only when some text follows it.
  const struct {
    std::string message;
    RegexError expected;
  } cases[] = {
      {"SafetyLimitExceeded: Match 10000", regex_error_safety_limit("Match")},
      {"SafetyLimitExceeded: Replacement 10000", regex_error_safety_limit("Replacement")},
      {"OutputTooLarge: 10000000", regex_error_output_too_large()},
      {"SafetyLimitExceeded: Match 10000 ", regex_error_invalid_pattern("SafetyLimitExceeded: Match 10000 ")},
      {"SafetyLimitExceeded: Match 9999", regex_error_invalid_pattern("SafetyLimitExceeded: Match 9999")},
      {"OutputTooLarge", regex_error_invalid_pattern("OutputTooLarge")},
      {"RuntimeError: Backtrack limit exhausted", regex_error_other("Backtrack limit exhausted")},
      {"RuntimeError: ", regex_error_invalid_pattern("RuntimeError: ")},
      {"compile: RuntimeError: x", regex_error_invalid_pattern("compile: RuntimeError: x")},
  };
  for (const auto& c : cases) {
    // The message goes into the JSON without escaping, so an entry in the table must not contain a
    // quote, a backslash or a control character.
    const std::string line = R"({"status":"error","message":")" + c.message + R"("})";
    auto test = map_test_reply(decoded(line), "n");
    ASSERT_FALSE(test.ok()) << c.message;
    EXPECT_EQ(test.error(), c.expected) << c.message;
    // The same line goes through both mappers because a limit message has to give the same error
    // for either call, even "Match" in a replace or "Replacement" in a test.
    auto replace = map_replace_reply(decoded(line));
    ASSERT_FALSE(replace.ok()) << c.message;
    EXPECT_EQ(replace.error(), c.expected) << c.message;
  }
}

}  // namespace
}  // namespace tb
