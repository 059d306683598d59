// Engine-level tables: error codes and texts, option checks, the lexer's
// directors and escapes, classes, back-references, dissection and the
// execution interface (search start, REG_SMALL, impossible patterns).
#include <gtest/gtest.h>

// GoogleTest brings in the C library's <regex.h>, whose macros share the
// engine's constant names.
#undef REG_BASIC
#undef REG_EXTENDED
#undef REG_ADVF
#undef REG_ADVANCED
#undef REG_QUOTE
#undef REG_ICASE
#undef REG_NOSUB
#undef REG_EXPANDED
#undef REG_NLSTOP
#undef REG_NLANCH
#undef REG_NEWLINE
#undef REG_PEND
#undef REG_EXPECT
#undef REG_BOSONLY
#undef REG_NOTBOL
#undef REG_NOTEOL
#undef REG_SMALL
#undef REG_OKAY
#undef REG_NOMATCH
#undef REG_BADPAT
#undef REG_ECOLLATE
#undef REG_ECTYPE
#undef REG_EESCAPE
#undef REG_ESUBREG
#undef REG_EBRACK
#undef REG_EPAREN
#undef REG_EBRACE
#undef REG_BADBR
#undef REG_ERANGE
#undef REG_ESPACE
#undef REG_BADRPT
#undef REG_ASSERT
#undef REG_INVARG
#undef REG_MIXED
#undef REG_BADOPT
#undef REG_ETOOBIG
#undef REG_ECOLORS
#undef REG_ATOI
#undef REG_ITOA
#undef REG_ENOSYS
#undef REG_EEND
#undef REG_ESIZE
#undef REG_ERPAREN
#undef REG_STARTEND
#undef REG_NOSPEC

#include <clocale>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "are_glue.h"
#include "are_internal.h"

namespace {

using are::chr;

// Runs before the first test. The rows with named classes such as [[:alpha:]] and with case
// folding go through the C library's wide-character functions, which read the process locale.
struct LocaleSetup : ::testing::Environment {
  void SetUp() override { std::setlocale(LC_ALL, "C.UTF-8"); }
};
// Registration has to happen during static initialisation, before the tests run, and the constant
// exists only to force that call. GoogleTest takes ownership of the object and deletes it.
const auto* const kLocale = ::testing::AddGlobalTestEnvironment(new LocaleSetup);

// Calls the engine directly rather than through compile_regex, because AreFlags can express only
// three of the options. The regex is freed only after a successful compile; a failed one leaves
// re_magic at zero.
int compile_code(const std::string& pattern, int flags = are::REG_ADVANCED) {
  const std::vector<chr> cps = are::to_code_points(pattern);
  are::regex_t re;
  const int code = are::pg_regcomp(&re, cps.data(), cps.size(), flags, 0);
  if (code == 0) are::pg_regfree(&re);
  return code;
}

// All matches as "start-end" spans in code points, groups after a colon.
std::string find_all(const std::string& pattern, const std::string& subject, bool icase = false) {
  // Each match prints as its own text, cut from the subject by byte offsets, then a bar and the
  // text for each group. An unset group prints as a dash and an empty one as nothing, so (a)|b on
  // "b" gives [b|-]. No match gives [], and so does a single empty match without groups.
  are::AreFlags f;
  f.ignore_case = icase;
  auto c = are::compile_regex(pattern, f);
  if (auto* e = std::get_if<are::CompileError>(&c)) return "error " + std::to_string(e->code);
  auto found = are::find_all_matches(std::get<are::CompiledAre>(c), subject);
  if (auto* e = std::get_if<are::SearchError>(&found)) return "search error " + std::to_string(e->code);
  std::string out;
  for (const auto& m : std::get<std::vector<are::AreMatch>>(found)) {
    if (!out.empty()) out += " ";
    out += subject.substr(m.start, m.end - m.start);
    for (const auto& g : m.groups) out += g ? "|" + subject.substr(g->first, g->second - g->first) : "|-";
  }
  return "[" + out + "]";
}

TEST(Regerror, MessagesNamesAndTruncation) {
  struct Row {
    int code;
    const char* text;
  };
  // Codes 14 and 21 have no constant in are.h, so they exercise the fallback text, which shows the
  // code in hexadecimal: 21 becomes 0x15.
  const Row rows[] = {
      {0, "no errors detected"}, {1, "failed to match"}, {2, "invalid regexp (reg version 0.8)"},
      {3, "invalid collating element"}, {4, "invalid character class"}, {5, "invalid escape \\ sequence"},
      {6, "invalid backreference number"}, {7, "brackets [] not balanced"}, {8, "parentheses () not balanced"},
      {9, "braces {} not balanced"}, {10, "invalid repetition count(s)"}, {11, "invalid character range"},
      {12, "out of memory"}, {13, "quantifier operand invalid"}, {15, "\"cannot happen\" -- you found a bug"},
      {16, "invalid argument to regex function"}, {17, "character widths of regex and string differ"},
      {18, "invalid embedded option"}, {19, "regular expression is too complex"}, {20, "too many colors"},
      {14, "*** unknown regex error code 0xe ***"}, {21, "*** unknown regex error code 0x15 ***"},
  };
  for (const Row& r : rows) {
    char buf[512];
    const std::size_t need = are::pg_regerror(r.code, nullptr, buf, sizeof buf);
    EXPECT_STREQ(buf, r.text) << r.code;
    // The returned size counts the terminating NUL and is what the whole message needs, however
    // much was written.
    EXPECT_EQ(need, std::strlen(r.text) + 1);
  }
  // The message has 13 characters, so 14 bytes are needed. Ten bytes hold the first nine
  // characters and the NUL: a short buffer is still terminated, and the return value reveals the
  // cut.
  char small[10];
  EXPECT_EQ(are::pg_regerror(12, nullptr, small, sizeof small), 14u);
  EXPECT_STREQ(small, "out of me");
  // For REG_ITOA the buffer is both input and output: it holds the number as text and is
  // overwritten with the constant's name. A number without a name comes back as REG_ plus its
  // digits.
  char name[64] = "19";
  are::pg_regerror(are::REG_ITOA, nullptr, name, sizeof name);
  EXPECT_STREQ(name, "REG_ETOOBIG");
  std::strcpy(name, "14");
  are::pg_regerror(are::REG_ITOA, nullptr, name, sizeof name);
  EXPECT_STREQ(name, "REG_14");
  // REG_ATOI is the reverse lookup, again through the same buffer, and an unknown name yields -1.
  std::strcpy(name, "REG_EPAREN");
  are::pg_regerror(are::REG_ATOI, nullptr, name, sizeof name);
  EXPECT_STREQ(name, "8");
  std::strcpy(name, "REG_NOPE");
  are::pg_regerror(are::REG_ATOI, nullptr, name, sizeof name);
  EXPECT_STREQ(name, "-1");
  // A null buffer with size zero is a valid way to ask for the length alone.
  EXPECT_EQ(are::pg_regerror(8, nullptr, nullptr, 0), std::strlen("parentheses () not balanced") + 1);
}

TEST(Regcomp, OptionChecks) {
  // A literal pattern may still ignore case, but it cannot be combined with expanded syntax or
  // newline handling, as the refusals below show.
  EXPECT_EQ(compile_code("a", are::REG_QUOTE | are::REG_ICASE), 0);
  EXPECT_EQ(compile_code("a", are::REG_QUOTE | are::REG_EXPANDED), are::REG_INVARG);
  // REG_ADVANCED is REG_ADVF together with REG_EXTENDED (0x2 | 0x1 = 0x3); the advanced bit alone
  // is refused.
  EXPECT_EQ(compile_code("a", are::REG_ADVF), are::REG_INVARG);
  EXPECT_EQ(compile_code("a", are::REG_QUOTE | are::REG_NEWLINE), are::REG_INVARG);
  EXPECT_EQ(compile_code("", are::REG_ADVANCED), 0);
  are::regex_t re;
  // A null pattern is refused when its length is not zero.
  EXPECT_EQ(are::pg_regcomp(&re, nullptr, 3, are::REG_ADVANCED, 0), are::REG_INVARG);
  const std::vector<chr> cps = are::to_code_points("(");
  EXPECT_EQ(are::pg_regcomp(&re, cps.data(), cps.size(), are::REG_ADVANCED, 0), are::REG_EPAREN);
  EXPECT_EQ(re.re_magic, 0);
}

TEST(Compile, ErrorCodesByConstruct) {
  struct Row {
    const char* pattern;
    int code;
  };
  // Neighbouring rows mark limits: a{255} compiles and a{256} does not; a brace with no digit
  // after it, as in a{x}, is literal text; \12 without twelve groups is an octal escape, while \8
  // is a bad back-reference. The three nested {255} bounds would need 255 * 255 * 255 = 16,581,375
  // copies of a, hence code 19.
  const Row rows[] = {
      {"***?abc", 2}, {"***xabc", 13}, {"***:a.c", 0}, {"***=a(", 0}, {"(?z)abc", 18}, {"(?i", 18},
      {"(?i)ABC", 0}, {"a{,3}", 0}, {"a{x}", 0}, {"a{256}", 10}, {"a{255}", 0}, {"a{2,1}", 10}, {"a{1", 9},
      {"a{1x}", 10}, {"\\8", 6}, {"\\12", 0}, {"[a\\]b]", 0}, {"[\\q]", 5}, {"[]a]", 0}, {"[a-]", 0},
      {"\\q", 5}, {"\\%", 0}, {"(ab", 8}, {"ab)", 8}, {"a**", 13}, {"a{2}{3}", 13}, {"^*", 13},
      {"\\1(a)", 6}, {"(a)\\1", 0}, {"(a)(?=\\1)", 6}, {"x{0}", 0}, {"(a){0}\\1", 0}, {"[[:foo:]]", 4},
      {"[[:Alpha:]]", 4}, {"[z-a]", 11}, {"[[.hyphen.]]", 0}, {"[[.foo.]]", 3}, {"[[.a.]-c]", 0},
      {"[abc", 7}, {"[[:alpha:]", 7}, {"a\\", 5}, {"\\c", 5}, {"\\u12", 5}, {"\\x7FFFFFFF", 5},
      {"\\x7FFFFFFE", 0}, {"(?", 13}, {"(?<a)", 13}, {"(?#comment)a", 0}, {"(?:(?:a{255}){255}){255}", 19},
      {"(?e)ab)", 0}, {"(?b)\\(a\\)\\1", 0},
  };
  for (const Row& r : rows) EXPECT_EQ(compile_code(r.pattern), r.code) << r.pattern;
  // The parentheses balance, so nesting depth is what fails here: it must end in an error code,
  // not in an exhausted stack.
  EXPECT_EQ(compile_code(std::string(50000, '(') + std::string(50000, ')')), are::REG_ETOOBIG);
}

TEST(Search, MatchesAndGroups) {
  struct Row {
    const char* pattern;
    const char* subject;
    const char* want;
    bool icase;
  };
  // The whole match is settled before the groups. In (a|ab)(c|bcd)(d*) the longest match is abcd,
  // then the first group takes its longest fitting choice, ab, which leaves c and d. In a*?b+ the
  // leading non-greedy quantifier makes the whole pattern prefer the shortest match, so b+ takes a
  // single b and the other two become matches of their own.
  const Row rows[] = {
      {"***=a.c", "abc a.c", "[a.c]", false},
      {"(?i)ABC", "xabc", "[abc]", false},
      {"(?x) a b # comment\nc", "abc", "[abc]", false},
      {"a{,3}", "a{,3}", "[a{,3}]", false},
      {"\\12", "\n", "[\n]", false},
      {"[[:alpha:]]+", "ab1", "[ab]", false},
      {"\\d+", "x42", "[42]", false},
      {"(?i)[a-c]+", "ABCD", "[ABC]", false},
      {"[[=a=]]", "aA", "[a]", false},
      {"(?i)[[=a=]]", "aA", "[a A]", false},
      {"[\\d\\D]", "a\n", "[a \n]", false},
      {"(a|b)*c", "abac", "[abac|a]", false},
      {"(a+|b+)\\1", "aab", "[aa|a]", false},
      {"(a)|b", "b", "[b|-]", false},
      {"(a|ab)(c|bcd)(d*)", "abcd", "[abcd|ab|c|d]", false},
      {"()*\\1", "x", "[| |]", false},
      {"(a*)*", "b", "[| |]", false},
      {"a$b", "a$b ab", "[]", false},
      {"(a)\\1", "aa", "[aa|a]", false},
      {"(?i)(a)\\1", "aA", "[aA|a]", false},
      {"a*?b+", "aaabbb", "[aaab b b]", false},
      {"(a*?)(b+)", "aabb", "[aab|aa|b b||b]", false},
  };
  for (const Row& r : rows) EXPECT_EQ(find_all(r.pattern, r.subject, r.icase), r.want) << r.pattern;
}

TEST(Exec, SearchStartSmallCacheAndImpossible) {
  // The two branches depend on context before the match: the first can match only at offset 0, the
  // second only at offset 2 of "abc".
  const std::vector<chr> pat = are::to_code_points("^a|(?<=b)c");
  are::regex_t re;
  ASSERT_EQ(are::pg_regcomp(&re, pat.data(), pat.size(), are::REG_ADVANCED, 0), 0);
  const std::vector<chr> s = are::to_code_points("abc");
  are::regmatch_t m[1];
  EXPECT_EQ(are::pg_regexec(&re, s.data(), s.size(), 0, nullptr, 1, m, 0), 0);
  EXPECT_EQ(m[0].rm_so, 0);
  // From 1 the ^ no longer matches, the lookbehind still sees the b before c.
  EXPECT_EQ(are::pg_regexec(&re, s.data(), s.size(), 1, nullptr, 1, m, 0), 0);
  // Offsets count from the start of the subject, not from the search start: searching from 1
  // reports 2.
  EXPECT_EQ(m[0].rm_so, 2);
  EXPECT_EQ(are::pg_regexec(&re, s.data(), s.size(), 1, nullptr, 1, m, are::REG_SMALL), 0);
  EXPECT_EQ(m[0].rm_so, 2);
  // A start beyond the end (4 for a length of 3) is an ordinary non-match, whereas a start equal
  // to the length is searched, as the x* case below shows.
  EXPECT_EQ(are::pg_regexec(&re, s.data(), s.size(), 4, nullptr, 1, m, 0), are::REG_NOMATCH);
  are::pg_regfree(&re);
  // Freeing clears the magic number, so a later execution is refused with REG_INVARG and the same
  // regex_t can be compiled again.
  EXPECT_EQ(re.re_magic, 0);
  EXPECT_EQ(are::pg_regexec(&re, s.data(), s.size(), 0, nullptr, 1, m, 0), are::REG_INVARG);

  const std::vector<chr> empty = are::to_code_points("x*");
  ASSERT_EQ(are::pg_regcomp(&re, empty.data(), empty.size(), are::REG_ADVANCED, 0), 0);
  EXPECT_EQ(are::pg_regexec(&re, s.data(), s.size(), 3, nullptr, 1, m, 0), 0);
  EXPECT_EQ(m[0].rm_so, 3);
  are::pg_regfree(&re);
}

TEST(Exec, SmallCacheGivesTheSameAnswers) {
  // A DFA whose cache must be emptied many times over a long subject.
  std::string subject;
  // The text repeats every 16 characters, "xyz " and six times "ab", for 4572 in total. Start 17
  // therefore falls just after an x, and start 3001 inside a run of ab.
  for (int i = 0; i < 2000; ++i) subject += (i % 7 == 0) ? "xyz " : "ab";
  const char* patterns[] = {"(a|b)*x[yz]+", "(?:ab|ba){2,5}x", "\\w+(?=\\s)", "(?<=z )a"};
  for (const char* p : patterns) {
    const std::vector<chr> pat = are::to_code_points(p);
    const std::vector<chr> s = are::to_code_points(subject);
    are::regex_t re;
    ASSERT_EQ(are::pg_regcomp(&re, pat.data(), pat.size(), are::REG_ADVANCED, 0), 0);
    for (std::size_t from : {std::size_t{0}, std::size_t{17}, std::size_t{3001}}) {
      are::regmatch_t a[2], b[2];
      const int ra = are::pg_regexec(&re, s.data(), s.size(), from, nullptr, 2, a, 0);
      const int rb = are::pg_regexec(&re, s.data(), s.size(), from, nullptr, 2, b, are::REG_SMALL);
      EXPECT_EQ(ra, rb) << p;
      // The arrays are uninitialised, so their offsets are compared only after a match. Only the
      // span of the whole match is checked, not the group.
      if (ra == 0) {
        EXPECT_EQ(a[0].rm_so, b[0].rm_so) << p;
        EXPECT_EQ(a[0].rm_eo, b[0].rm_eo) << p;
      }
    }
    are::pg_regfree(&re);
  }
}

// Characters that no set tells apart share one colour, so overlapping sets must be split at their
// borders.
TEST(ColorMap, SplitsAndHighRanges) {
  are::CompileState cs;
  are::CharSet r1, r2, a;
  // Both ends of a range are included. The overlap cuts the two ranges into 4E00-4E07, 4E08-4E10
  // and 4E11-4E20.
  r1.add(0x4E00, 0x4E10);
  r2.add(0x4E08, 0x4E20);
  a.add('a');
  cs.parts = {r1, r2, a};
  are::ColorMap cm;
  ASSERT_EQ(are::build_color_map(cs.parts, cm), 0);
  // Colours: everything else, a, and the three pieces of the two ranges.
  EXPECT_EQ(cm.ncolors, 5);
  EXPECT_NE(cm.color(0x4E00), cm.color(0x4E08));
  EXPECT_NE(cm.color(0x4E08), cm.color(0x4E11));
  EXPECT_EQ(cm.color(0x4E00), cm.color(0x4E07));
  EXPECT_EQ(cm.color(0x4E11), cm.color(0x4E20));
  // Just past the last range and at the top of Unicode, characters belong to no set and share the
  // colour of b.
  EXPECT_EQ(cm.color(0x4E21), cm.color('b'));
  EXPECT_EQ(cm.color(0x10FFFF), cm.color('b'));
}

}  // namespace

TEST(Glue, CodePointsAndOffsetsAroundAsciiRuns) {
  // Each insertion lands at every place of an eight-byte block, between
  // runs of ASCII: the code points and the byte offsets of the matches must
  // not depend on where it falls. Malformed bytes give U+FFFD each.
  struct Insert {
    const char* bytes;
    std::vector<chr> cps;
  };
  // A broken sequence does not swallow the valid byte after it: C3 followed by A keeps the A. That
  // literal is written in two pieces because A would otherwise be read as another hex digit of the
  // escape.
  const Insert inserts[] = {
      {"\xC3\xA9", {0xE9}},       {"\xE6\x97\xA5", {0x65E5}}, {"\xF0\x9D\x84\x9E", {0x1D11E}},
      {"\xC3" "A", {0xFFFD, 'A'}}, {"\x80", {0xFFFD}},         {"\xE6\x97", {0xFFFD, 0xFFFD}},
  };
  for (const Insert& ins : inserts) {
    // Leads 0 to 17 cover every position in an eight-byte block more than twice. The 11 b's
    // between the insertions are not a multiple of eight, so the second copy falls at a different
    // position from the run's start.
    for (std::size_t lead = 0; lead < 18; ++lead) {
      const std::string subject = std::string(lead, 'a') + ins.bytes + std::string(11, 'b') + ins.bytes;
      std::vector<chr> want(lead, 'a');
      want.insert(want.end(), ins.cps.begin(), ins.cps.end());
      want.insert(want.end(), 11, 'b');
      want.insert(want.end(), ins.cps.begin(), ins.cps.end());
      EXPECT_EQ(are::to_code_points(subject), want) << lead;
      // Only the insertions can match, U+FFFD included. With a lead of 3 and a two-byte insertion
      // the matches are bytes 3-5 and 16-18, and 18 is the subject's size.
      auto c = are::compile_regex("[^ab]+", are::AreFlags{});
      auto found = are::find_all_matches(std::get<are::CompiledAre>(c), subject);
      const auto& m = std::get<std::vector<are::AreMatch>>(found);
      const std::size_t len = std::strlen(ins.bytes);
      ASSERT_EQ(m.size(), 2u) << lead;
      EXPECT_EQ(m[0].start, lead) << lead;
      EXPECT_EQ(m[0].end, lead + len) << lead;
      EXPECT_EQ(m[1].start, lead + len + 11) << lead;
      EXPECT_EQ(m[1].end, subject.size()) << lead;
      // Every b, whichever place of a block it decodes from.
      auto cb = are::compile_regex("b", are::AreFlags{});
      auto bs = are::find_all_matches(std::get<are::CompiledAre>(cb), subject);
      const auto& mb = std::get<std::vector<are::AreMatch>>(bs);
      ASSERT_EQ(mb.size(), 11u) << lead;
      // Each b is one byte long, so match k starts exactly k bytes after the first insertion ends,
      // even though that insertion has fewer code points than bytes in some rows.
      for (std::size_t k = 0; k < mb.size(); ++k) EXPECT_EQ(mb[k].start, lead + len + k) << lead;
    }
  }
}
