/*
 * Runs regex replacement through replace_regex() and compares whole replies as JSON, mostly for
 * each entry of kAllEngines, so that the engines must agree on offsets, counts and text. A
 * successful reply holds the new text, the number of replacements and a list of [start, end,
 * inserted text]; a failed one holds an error object in the same value field. Later tests sit on
 * either side of the count and output limits and check which error is reported.
 */
#include "commands/regex/replace_driver.h"

#include <gtest/gtest.h>

#include <chrono>

#include "eval_test_support.h"

namespace tb {
namespace {

using testing::replace_regex;

// nullopt sends no flavor, which exercises the default choice of engine.
const std::optional<std::string> kAllEngines[] = {std::nullopt, "rust", "javascript", "php"};

std::string name_of(const std::optional<std::string>& flavor) { return flavor.value_or("(none)"); }

TEST(ReplaceDriver, ResultsPerEngine) {
  // Offsets are bytes in the original subject. For a* on "baaac" the matches are empty at 0, "aaa"
  // at 1 to 4, then empty at 4 and at 5: an empty match directly after a non-empty one counts. In
  // "é😀" the characters take 2 and 4 bytes, so the empty pattern matches at 0, 2 and 6. The text
  // inserted for $` comes from the original too: "hello ", not the already replaced "Hello[] ".
  struct Case {
    const char* name;
    const char* pattern;
    const char* text;
    const char* flags;
    const char* replacement;
    const char* want;  // the whole ReplaceResult as JSON
  } cases[] = {
      {"empty matches are replaced too", "a*", "baaac", "", "X",
       R"({"result":"XbXXcX","count":4,"replacements":[[0,0,"X"],[1,4,"X"],[4,4,"X"],[5,5,"X"]]})"},
      {"no match leaves the subject", "z", "abc", "", "X",
       R"({"result":"abc","count":0,"replacements":[]})"},
      {"empty pattern on an empty subject", "", "", "", "T",
       R"({"result":"T","count":1,"replacements":[[0,0,"T"]]})"},
      {"byte offsets, whole characters copied", "", "é😀", "", "|",
       R"({"result":"|é|😀|","count":3,"replacements":[[0,0,"|"],[2,2,"|"],[6,6,"|"]]})"},
      {"groups, case and context", "(\\w)(\\w*)", "hello wORLD", "", "\\u$1\\L$2\\E[$`]",
       R"({"result":"Hello[] World[hello ]","count":2,"replacements":[[0,5,"Hello[]"],[6,11,"World[hello ]"]]})"},
      {"sticky flag changes nothing here", "a", "aba", "y", "X",
       R"({"result":"XbX","count":2,"replacements":[[0,1,"X"],[2,3,"X"]]})"},
  };
  for (const Case& c : cases) {
    for (const auto& flavor : kAllEngines) {
      Reply r = replace_regex(c.pattern, c.text, c.flags, c.replacement, flavor);
      EXPECT_TRUE(r.ok) << c.name << " / " << name_of(flavor);
      EXPECT_EQ(dump_json(r.value), c.want) << c.name << " / " << name_of(flavor);
    }
  }
}

TEST(ReplaceDriver, NamedGroupsPerEngine) {
  // The pattern varies because the named-group syntax differs per engine; the template and the
  // expected result stay the same.
  struct Case {
    std::optional<std::string> flavor;
    const char* pattern;
  } cases[] = {
      {std::nullopt, "(?P<k>\\w+)=(?P<v>\\w+)"},
      {"rust", "(?P<k>\\w+)=(?P<v>\\w+)"},
      {"javascript", "(?<k>\\w+)=(?<v>\\w+)"},
      {"php", "(?<k>\\w+)=(?<v>\\w+)"},
  };
  for (const Case& c : cases) {
    Reply r = replace_regex(c.pattern, "a=1, b=2", "", "${v}:$k", c.flavor);
    EXPECT_EQ(dump_json(r.value),
              R"({"result":"1:a, 2:b","count":2,"replacements":[[0,3,"1:a"],[5,8,"2:b"]]})")
        << name_of(c.flavor);
  }
  // Rust's syntax has no look-behind: the backtracking engine replaces instead.
  Reply behind = replace_regex("(?<=a)b", "abcb", "", "X", "rust");
  // The second b follows c, so it stays.
  EXPECT_EQ(dump_json(behind.value),
            R"({"result":"aXcb","count":1,"replacements":[[1,2,"X"]]})");
}

TEST(ReplaceDriver, ReplacementCountLimit) {
  for (const auto& flavor : kAllEngines) {
    // An empty pattern matches before each character and once at the end: 9,999 characters give
    // exactly 10,000 replacements, which is allowed, and one more character gives 10,001. The
    // empty replacement keeps the output limit out of play.
    Reply fits = replace_regex("", std::string(9'999, 'a'), "", "", flavor);
    ASSERT_TRUE(fits.ok) << name_of(flavor);
    EXPECT_EQ(fits.value["count"], 10'000) << name_of(flavor);
    Reply over = replace_regex("", std::string(10'000, 'a'), "", "", flavor);
    EXPECT_EQ(dump_json(over.value),
              R"({"kind":"SafetyLimitExceeded","limit":10000,"what":"Replacement"})")
        << name_of(flavor);
  }
}

TEST(ReplaceDriver, OutputLimit) {
  const std::string tmpl(2'000, 't');
  // 5,000 matches of 2,000 bytes make exactly 10,000,000 bytes, which still fits. With 5,001
  // matches the output would be 10,002,000 bytes, while the count stays well below its own limit
  // of 10,000.
  Reply exact = replace_regex("a", std::string(5'000, 'a'), "", tmpl, "php");
  ASSERT_TRUE(exact.ok);
  EXPECT_EQ(exact.value["result"].get<std::string>().size(), 10'000'000u);
  for (const auto& flavor : kAllEngines) {
    Reply over = replace_regex("a", std::string(5'001, 'a'), "", tmpl, flavor);
    EXPECT_EQ(dump_json(over.value), R"({"kind":"OutputTooLarge","limit_bytes":10000000})")
        << name_of(flavor);
  }
}

// A short template can ask for far more than the output limit in a single
// expansion ($` inserts everything before the match). The limit stops the
// expansion as it grows, instead of after gigabytes have been built.
TEST(ReplaceDriver, OutputLimitBoundsEachExpansion) {
  std::string tmpl;
  for (int i = 0; i < 20'000; ++i) tmpl += "$`";  // 20,000 copies of 1 MB: 20 GB unchecked
  // The subject stays under the input limit and has a single match, so neither the input check nor
  // the replacement count can end the call first.
  const std::string text = std::string(1'000'000, 'a') + "b";
  for (const auto& flavor : kAllEngines) {
    const auto t0 = std::chrono::steady_clock::now();
    Reply r = replace_regex("b", text, "", tmpl, flavor);
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(dump_json(r.value), R"({"kind":"OutputTooLarge","limit_bytes":10000000})")
        << name_of(flavor);
    // The reply alone would be the same if the text were built in full and then rejected; the time
    // bound tells the two apart.
    EXPECT_LT(elapsed, std::chrono::seconds(5)) << name_of(flavor);
  }
}

TEST(ReplaceDriver, ErrorsOfTheTestRoad) {
  // The pattern is invalid as well, yet the size error is reported, so the input size is checked
  // before the pattern is compiled.
  EXPECT_EQ(dump_json(replace_regex("(", std::string(10'000'001, 'a'), "", "", "php").value),
            R"({"got_bytes":10000001,"kind":"InputTooLarge","limit_bytes":10000000})");
  Reply bad = replace_regex("a(b", "ab", "", "", "php");
  EXPECT_EQ(bad.value["kind"], "InvalidPattern");
  // The nested quantifier can split the 30 a's in exponentially many ways, and with no b in the
  // text all of them fail. Hitting the backtracking limit is reported as kind Other, not as
  // SafetyLimitExceeded or Timeout.
  Reply runaway = replace_regex("(?=a)(a+)+b", std::string(30, 'a') + "c", "", "", std::nullopt);
  EXPECT_EQ(dump_json(runaway.value),
            R"({"kind":"Other","message":"Max limit for backtracking count exceeded"})");
}

}  // namespace
}  // namespace tb
