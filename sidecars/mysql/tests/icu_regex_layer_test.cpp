// The ICU layer called as a C caller would call it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "icu_regex_layer.h"

namespace {

// The tests call the C interface in the order a caller would: compile a pattern, fetch a match
// table with its count, read the table through the accessors, then free it with that same count.
// Compiled ties a handle to a scope, while take copies a returned C string and frees the original
// with std::free. Offsets are bytes of the UTF-8 subject with the end exclusive, and groups are
// numbered from 0 without the whole match.
struct Compiled {
  URegularExpression* re;
  explicit Compiled(const char* pattern, const char* flags = "") : re(mysql_regex_compile(pattern, flags, nullptr)) {}
  ~Compiled() { mysql_regex_free(re); }
};

// The pointer must not be null, since std::string cannot be built from one, and it must come from
// malloc because std::free releases it.
std::string take(char* s) {
  std::string out = s;
  std::free(s);
  return out;
}

TEST(IcuLayer, OffsetsCountBytesAcrossASurrogatePair) {
  struct Case {
    const char* name;
    const char* pattern;
    int start, end;
  } cases[] = {{"after the emoji", "b", 5, 6}, {"the emoji itself", "\\x{1F600}", 1, 5}, {"before", "a", 0, 1}};
  for (const Case& c : cases) {
    Compiled p(c.pattern);
    // Starting at -1 shows that the call itself stored the count.
    int32_t count = -1;
    // The emoji fills bytes 1 to 4, so b starts at byte 5. The literal is split before b because b
    // is a hex digit and would otherwise join the escape.
    MatchRecord* t = mysql_regex_matches(p.re, "a\xF0\x9F\x98\x80" "b", &count);
    ASSERT_EQ(count, 1) << c.name;
    EXPECT_EQ(mysql_match_get_start(t, 0), c.start) << c.name;
    EXPECT_EQ(mysql_match_get_end(t, 0), c.end) << c.name;
    mysql_match_result_free(t, count);
  }
}

// Offsets are found walking the text: forward from match to match, and back
// for a group that lies before its match (inside a look-behind), across
// four-byte characters.
TEST(IcuLayer, GroupOffsetsBeforeTheirMatchAreWalkedBackTo) {
  Compiled p("(?<=(\\x{1F600}|\u00e9))(x)");
  int32_t count = -1;
  // a 😀 x é x 😀 x: bytes 0, 1-4, 5, 6-7, 8, 9-12, 13
  MatchRecord* t = mysql_regex_matches(p.re, "a\xF0\x9F\x98\x80x\xC3\xA9x\xF0\x9F\x98\x80x", &count);
  ASSERT_EQ(count, 3);
  // Each row holds match start, match end, then start and end of the group in the look-behind. In
  // the first row x is byte 5 and the emoji before it is 1 to 5.
  const int want[3][4] = {{5, 6, 1, 5}, {8, 9, 6, 8}, {13, 14, 9, 13}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mysql_match_get_start(t, i), want[i][0]) << i;
    EXPECT_EQ(mysql_match_get_end(t, i), want[i][1]) << i;
    EXPECT_EQ(mysql_match_get_group_start(t, i, 0), want[i][2]) << i;
    EXPECT_EQ(mysql_match_get_group_end(t, i, 0), want[i][3]) << i;
    EXPECT_EQ(mysql_match_get_group_start(t, i, 1), want[i][0]) << i;
  }
  mysql_match_result_free(t, count);
}

TEST(IcuLayer, EmptySubjectGivesOneEmptyMatch) {
  Compiled p("x*");
  int32_t count = -1;
  MatchRecord* t = mysql_regex_matches(p.re, "", &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(mysql_match_get_start(t, 0), 0);
  EXPECT_EQ(mysql_match_get_end(t, 0), 0);
  EXPECT_STREQ(mysql_match_get_text(t, 0), "");
  mysql_match_result_free(t, count);
}

TEST(IcuLayer, GroupThatTookNoPart) {
  Compiled p("(a)|(b)");
  int32_t count = -1;
  MatchRecord* t = mysql_regex_matches(p.re, "b", &count);
  ASSERT_EQ(count, 1);
  ASSERT_EQ(mysql_match_get_group_count(t, 0), 2);
  EXPECT_EQ(t[0].groups[0].matched, 0);
  // -1 tells a group that took no part from one that matched empty text at offset 0.
  EXPECT_EQ(mysql_match_get_group_start(t, 0, 0), -1);
  EXPECT_EQ(mysql_match_get_group_end(t, 0, 0), -1);
  EXPECT_EQ(mysql_match_get_group_start(t, 0, 1), 0);
  EXPECT_EQ(mysql_match_get_group_end(t, 0, 1), 1);
  EXPECT_EQ(mysql_match_get_group_start(t, 0, 2), -1);  // past the last group
  EXPECT_EQ(mysql_match_get_group_start(t, 0, -1), -1);
  // The table outlives the handle.
  mysql_regex_free(p.re);
  // Without this the destructor would free the handle a second time.
  p.re = nullptr;
  EXPECT_STREQ(mysql_match_get_text(t, 0), "b");
  mysql_match_result_free(t, count);
}

TEST(IcuLayer, CompileFlagsAndErrors) {
  char* error = nullptr;
  EXPECT_EQ(mysql_regex_compile("(", "", &error), nullptr);
  EXPECT_EQ(take(error), "U_REGEX_MISMATCHED_PAREN");
  EXPECT_EQ(mysql_regex_compile("(", "", nullptr), nullptr);  // no out-parameter: nothing stored
  // take has freed the earlier message, so the old pointer must not be read again.
  error = nullptr;
  EXPECT_EQ(mysql_regex_compile(nullptr, "", &error), nullptr);
  EXPECT_EQ(take(error), "null pattern");

  Compiled ix("A B", "ix"), g("A", "g"), none("A", nullptr);
  int32_t count = -1;
  mysql_match_result_free(mysql_regex_matches(ix.re, "ab", &count), count);
  EXPECT_EQ(count, 1) << "ix: case-insensitive and free spacing";
  // The pattern is a capital A, so a missing match shows that case still counts.
  EXPECT_EQ(mysql_regex_matches(g.re, "a", &count), nullptr);
  EXPECT_EQ(count, 0) << "g sets nothing";
  EXPECT_EQ(mysql_regex_matches(none.re, "a", &count), nullptr);
  EXPECT_EQ(count, 0) << "a null flag text sets nothing";
  EXPECT_EQ(mysql_regex_matches(nullptr, "a", &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST(IcuLayer, ReplaceGrowsItsBufferOnce) {
  Compiled p("a");
  // Four matches of five characters each give 20, from a subject of four.
  EXPECT_EQ(take(mysql_regex_replace(p.re, "aaaa", "xxxxx")), std::string(20, 'x'));
}

TEST(IcuLayer, RefusedReplacementIsReportedInsideAndAnUnchangedCopyOutside) {
  // There is one group, so $9 names a group that does not exist.
  Compiled p("(a)");
  EXPECT_EQ(take(mysql_regex_replace(p.re, "banana", "$9")), "banana");
  UErrorCode failure = U_ZERO_ERROR;
  EXPECT_EQ(take(tb::mysql::replace_all(p.re, "banana", "$9", &failure)), "banana");
  EXPECT_EQ(failure, U_INDEX_OUTOFBOUNDS_ERROR);
}

TEST(IcuLayer, NullArgumentsAreSafe) {
  mysql_match_result_free(nullptr, 3);
  mysql_regex_free(nullptr);
  Compiled p("a");
  // A null subject still yields an allocated empty string, which take can free.
  EXPECT_EQ(take(mysql_regex_replace(p.re, nullptr, "x")), "");
  EXPECT_EQ(mysql_match_get_start(nullptr, 0), -1);
  EXPECT_EQ(mysql_match_get_text(nullptr, 0), nullptr);
  EXPECT_EQ(mysql_match_get_group_count(nullptr, 0), 0);
}

}  // namespace
