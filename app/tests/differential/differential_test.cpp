// The in-process engines against the real thing: the Rust-syntax engine
// against a program built on the same regex crate, the JavaScript-semantics
// engine against Node's RegExp. Both references iterate with their language's
// own loop; each answer is compared as offsets, match text and group texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "commands/regex/test_core.h"

namespace tb {
namespace {

// The fields are plain C strings, so a case ends at its first NUL byte, and whatever the pointers
// refer to must stay alive and unchanged until compare returns.
struct Case {
  const char* pattern;
  const char* flags;
  const char* text;
};

// Hexadecimal keeps spaces, line feeds and multi-byte characters out of the request line, where a
// space parts the fields and a line feed ends the case. "é" becomes "c3a9"; an empty field becomes
// nothing at all, so only the two spaces show where it stood.
std::string hex(std::string_view s) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // The loop variable must be unsigned: where char is signed, a byte such as 0xC3 would be
  // negative and index in front of kDigits.
  for (unsigned char c : s) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// Offsets are bytes into the text. The second match of (a)|(b) in "ab" reads "1:b|(none)|b", which
// keeps a group that took no part apart from one that matched an empty string.
std::string describe(std::string_view text, std::size_t start, std::size_t end,
                      const std::vector<std::optional<std::string>>& captures) {
  std::string out = std::to_string(start) + ":" + std::string(text.substr(start, end - start));
  for (const auto& c : captures) out += c ? "|" + *c : "|(none)";
  return out;
}

// One line of a reference's answer, as descriptions of its matches.
std::vector<std::string> parse_reference(std::string_view text, const std::string& line) {
  // The same words stand for a failure in ours, so two refusals compare equal whatever each engine
  // says about the pattern.
  if (line == "E") return {"compile error"};
  std::vector<std::string> out;
  std::stringstream matches(line);
  std::string match;
  // An empty line yields no matches, and a closing ';' adds none. Each piece must hold at least
  // two numbers, the start and end of the match.
  while (std::getline(matches, match, ';')) {
    std::stringstream nums(match);
    std::vector<long long> v;
    long long n = 0;
    while (nums >> n) v.push_back(n);
    std::vector<std::optional<std::string>> captures;
    // The group offsets follow in pairs, with a negative start for an absent group: "1 2 -1 -1 1
    // 2" gives no group 1, and group 2 from byte 1 to 2.
    for (std::size_t i = 2; i + 1 < v.size(); i += 2) {
      if (v[i] < 0) {
        captures.emplace_back(std::nullopt);
      } else {
        captures.emplace_back(std::string(text.substr(v[i], v[i + 1] - v[i])));
      }
    }
    out.push_back(describe(text, v[0], v[1], captures));
  }
  return out;
}

std::vector<std::string> ours(const Case& c, const std::string& flavor) {
  TestOutcome r = run_test_regex(c.pattern, c.text, c.flags, flavor);
  // A failure of any kind is given these words, not only one from compiling the pattern.
  if (!r) return {"compile error"};
  std::vector<std::string> out;
  for (const MatchResult& m : r.value()) {
    // The index must count bytes: \d+ in "a ٣٤ 12" finds its second match at byte 7, although that
    // is character 5.
    out.push_back(describe(c.text, m.index, m.index + m.match.size(), m.captures));
  }
  return out;
}

// Runs the reference once over all cases; one answer line per case.
std::vector<std::string> run_reference(const std::string& command, const std::vector<Case>& cases) {
  // mkstemp writes the chosen name over the X's, so this has to be a writable array.
  char path[] = "/tmp/tavelbrook-diff-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  {
    // The block closes the stream, and so flushes every case to the file, before the reference
    // starts reading it.
    std::ofstream in(path);
    for (const Case& c : cases) in << hex(c.pattern) << ' ' << hex(c.flags) << ' ' << hex(c.text) << '\n';
  }
  close(fd);
  std::vector<std::string> lines;
  // The shell that popen starts handles the redirection and splits a command made of a program and
  // its script.
  if (FILE* p = popen((command + " < " + path).c_str(), "r")) {
    std::string line;
    int ch;
    // An int holds every byte value and EOF apart; a char could take byte 0xFF for the end.
    while ((ch = fgetc(p)) != EOF) {
      if (ch == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line.push_back(static_cast<char>(ch));
      }
    }
    pclose(p);
  }
  unlink(path);
  return lines;
}

void compare(const std::string& command, const std::string& flavor, const std::vector<Case>& cases) {
  const std::vector<std::string> answers = run_reference(command, cases);
  // This stops before answers[i] could run past the end. A reference that did not start, ended
  // early or left its last line without a line feed shows up here as too few answers.
  ASSERT_EQ(answers.size(), cases.size()) << command;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(ours(c, flavor), parse_reference(c.text, answers[i]))
        << "pattern " << c.pattern << " flags " << c.flags << " text " << c.text;
  }
}

// The reference's own way of stepping past empty matches is part of what is compared: for a* in
// "baaac" the crate reports matches at 0, 1 and 5, and none at 4, where "aaa" has just ended.
TEST(Differential, RustSyntaxAgreesWithTheRegexCrate) {
  const std::vector<Case> cases = {
      {R"(\d+)", "", "a ٣٤ 12"},
      {R"(\w+)", "", "héllo wörld ñ"},
      {R"(\b\w+\b)", "", "çava? oui"},
      {R"(\bé)", "", "été é"},
      {R"(\B)", "", "ab c"},
      {"a*", "", "baaac"},
      {"x*", "", "xyx"},
      {"", "", "é😀"},
      {"", "", ""},
      {"(a)|(b)", "", "ab"},
      {"(a*)+", "", "b"},
      {R"((?P<y>\d{4})-(?P<m>\d{2}))", "", "2024-01 1999-12"},
      {R"(^\s*$)", "m", "a\n\n b\n  \n"},
      {"^b", "", "ab"},
      {".", "s", "a\nb"},
      {".", "", "a\nb😀"},
      {"STRASSE|straße", "i", "Straße STRASSE"},
      {"[[:alpha:]]+", "", "abc123déf"},
      {R"(\p{Greek}+)", "", "abc αβγ"},
      {"a b # comment", "x", "ab a b"},
      {"a+", "", "aaa"},
      {"(?U)a+", "", "aaa"},
      {"(a|ab)(c|bcd)(d*)", "", "abcd"},
      {"(", "", "x"},
  };
  compare(TB_RUST_REFERENCE, "rust", cases);
}

// Here a* in "baaac" also matches empty at 4, unlike in the Rust test. The repeated flag in "ii"
// and the lone "(" are cases that both sides must refuse.
TEST(Differential, EcmascriptAgreesWithNode) {
  if (std::string(TB_NODE).empty()) GTEST_SKIP() << "node is not installed";
  // Long enough that offsets are mapped across many blocks of mixed widths.
  static std::string mixed;
  // Of the 300 pieces 43 are the mixed one, with 12 bytes but 7 UTF-16 units. The text is thus 43
  // × 12 + 257 × 16 = 4,628 bytes but 4,413 units, and each mixed piece moves the two kinds of
  // offset 5 further apart.
  for (int i = 0; i < 300; ++i) mixed += i % 7 == 0 ? "é😀ab€ " : "plain ascii run ";
  // The first two cases point into mixed, so it must be complete before this line and must not
  // change afterwards.
  const std::vector<Case> cases = {
      {"b+|€", "u", mixed.c_str()},
      {"😀|\\s", "", mixed.c_str()},
      {R"(\d+)", "", "a ٣٤ 12"},
      {R"(\w+)", "", "héllo wörld"},
      {R"(\bé)", "", "x été"},
      {"a*", "", "baaac"},
      {"", "u", "é😀"},
      {"(?:)", "", ""},
      {"(a)|(b)", "", "ab"},
      {R"((?<y>\d{4})-(?<m>\d{2}))", "", "2024-01 1999-12"},
      {R"(^\s*$)", "m", "a\n\n b\n  \n"},
      {".", "s", "a\nb"},
      {".", "", "a\nb"},
      {"[^]", "", "a\nb"},
      {R"((?<=\$)\d+)", "", "$12 and $3"},
      {R"((?<!\$)\b\d+)", "", "$12 and 3"},
      {R"(\p{L}+)", "u", "abc αβγ 123"},
      {R"((a+)\1)", "", "aaaa aa"},
      {R"(\bfoo\b)", "i", "Foo foo FOO food"},
      {"😀.", "u", "😀x😀y"},
      {R"(\u{1F600})", "u", "a😀"},
      {"(a|ab)(c|bcd)(d*)", "", "abcd"},
      {"(?=(a+))a*b\\1", "", "baaabac"},
      {"(a)|b", "", "b"},
      {"a", "ii", "a"},
      {"(", "", "x"},
  };
  compare(std::string(TB_NODE) + " " + TB_NODE_REFERENCE, "javascript", cases);
}

}  // namespace
}  // namespace tb
