/*
 * Holds parse_call_json to what Json::parse does: the same values, the same number types and the
 * same error texts. Good texts go through both readers, and expect_same walks the two results side
 * by side. For bad texts the messages of the two exceptions are compared. A shortcut in the reader
 * is therefore fine as long as its result cannot be told from the library's.
 */
#include "main/call_json.h"

#include <gtest/gtest.h>

#include <string>

namespace tb {
namespace {

// Equal values of equal types all the way down: Json's own == takes the
// unsigned 5 and the signed 5 as one, which the argument errors do not.
void expect_same(const Json& got, const Json& want, const std::string& where) {
  // A mismatch ends this call at once, because the branches below choose how to read both values
  // from the type of one.
  ASSERT_EQ(got.type(), want.type()) << where;
  if (got.is_object()) {
    ASSERT_EQ(got.size(), want.size()) << where;
    auto g = got.begin();
    // Both objects are walked in their own order, so the order of keys counts too. The sizes were
    // found equal above, so g cannot run past its end.
    for (auto w = want.begin(); w != want.end(); ++w, ++g) {
      ASSERT_EQ(g.key(), w.key()) << where;
      expect_same(g.value(), w.value(), where + "." + w.key());
    }
  } else if (got.is_array()) {
    ASSERT_EQ(got.size(), want.size()) << where;
    for (std::size_t i = 0; i < got.size(); ++i) expect_same(got[i], want[i], where + "[" + std::to_string(i) + "]");
  } else {
    EXPECT_EQ(got, want) << where;
  }
}

TEST(CallJson, ReadsWhatJsonParseReads) {
  const std::string texts[] = {
      R"({"kind":"command","name":"test_regex","args":{"pattern":"a+","text":"aaa","flags":"g"}})",
      " \t\r\n{ \"kind\" : \"plugin\" , \"args\" : { } } \n",
      R"({"a":[],"b":{},"c":[1,-1,0,-0,123456789012345678,-123456789012345678],"d":[true,false,null]})",
      R"({"data":[0,255,256,-5]})",
      R"({"s":"quote\" backslash\\ slash\/ \b\f\n\r\t \u0000 \u00e9 \u20AC é 𝄞"})",
      R"({"nested":[[[{"x":[{"y":null}]}]]]})",
      // What the direct reader leaves to Json::parse.
      R"({"big":1234567890123456789,"bigger":18446744073709551615,"huge":18446744073709551616})",
      R"({"neg":-9223372036854775808,"float":1.5,"exp":1e3,"E":2E-2,"negfloat":-0.0})",
      R"({"pair":"\ud834\udd1e","upper":"\uD834\uDD1E"})",
      R"({"k":1,"k":2,"j":3})",
      "\xEF\xBB\xBF{\"bom\":true}",
      std::string(300, '[') + std::string(300, ']'),
      "\"just a string\"",
      "17",
      "[]",
  };
  // The label is cut to 80 characters, which keeps a failure readable for the text made of 600
  // brackets.
  for (const std::string& text : texts) expect_same(parse_call_json(text), Json::parse(text), text.substr(0, 80));
}

TEST(CallJson, BadTextsFailAsJsonParseFails) {
  const std::string texts[] = {
      "",
      "   ",
      "{",
      R"({"a":1,})",
      R"({"a" 1})",
      R"({'a':1})",
      R"({"a":01})",
      R"({"a":-})",
      R"({"a":1.})",
      R"({"a":tru})",
      R"({"a":"\x"})",
      R"({"a":"\u12"})",
      R"({"a":"\ud834"})",
      R"({"a":"\udd1e\ud834"})",
      "{\"a\":\"raw\ttab\"}",
      std::string("{\"a\":\"nul\0\"}", 11),
      "{\"a\":\"bad \xff UTF-8\"}",
      "{\"a\":\"cut \xc3\"}",
      "{\"a\":\"encoded surrogate \xed\xa0\x80\"}",
      R"({"a":1} trailing)",
      R"({"a":1}{"b":2})",
      "[1,2",
  };
  for (const std::string& text : texts) {
    std::string want;
    // The expected message is taken from the library as the test runs, not written out here. It
    // includes the place of the error, so parse_call_json must also report the same position.
    try {
      [[maybe_unused]] const Json parsed = Json::parse(text);
      ADD_FAILURE() << "Json::parse took " << text;
    } catch (const Json::exception& e) {
      want = e.what();
    }
    try {
      [[maybe_unused]] const Json parsed = parse_call_json(text);
      ADD_FAILURE() << "read " << text;
    } catch (const Json::exception& e) {
      EXPECT_EQ(std::string(e.what()), want) << text;
    }
  }
}

TEST(CallJson, LargeTextComesThroughWhole) {
  std::string text;
  // Each line mixes a two-byte character with a tab, quotes, a backslash, a control character and
  // a line feed, so the written message is full of escapes. At about 20 bytes a line this makes
  // close to 2 million bytes.
  for (int i = 0; i < 100'000; ++i) text += "é\tline \"" + std::to_string(i) + "\" \\ \x01\n";
  const std::string message = dump_json(Json{{"args", {{"text", text}, {"n", 3}}}});
  const Json read = parse_call_json(message);
  EXPECT_EQ(read["args"]["text"].get_ref<const std::string&>(), text);
  expect_same(read, Json::parse(message), "large");
}

}  // namespace
}  // namespace tb
