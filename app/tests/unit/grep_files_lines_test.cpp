// grep_files searches a file's whole text once where the pattern allows it;
// these tests hold its answers to the line-by-line search it replaced, and to
// GNU grep where both read a pattern the same way.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "commands/filesystem/grep_files.h"
#include "engines/in_process/pattern_prep.h"
#include "engines/in_process/rust_engines.h"
#include "temp_home.h"

namespace tb {
namespace {

namespace fs = testing::fs;
using GrepFilesLines = testing::TempHome;
using Lines = std::vector<std::string>;

// "LINE:CONTENT" per result of one file, in order.
Lines grep_one(const fs::path& file, const std::string& pattern, const std::string& flags) {
  Reply r = testing::TempHome::invoke(
      "grep_files", {{"directory", file.string()}, {"pattern", pattern}, {"flags", flags}});
  if (!r.ok) return {"error " + dump_json(r.value)};
  Lines out;
  for (const Json& g : r.value) {
    out.push_back(std::to_string(g["line"].get<int>()) + ":" + g["content"].get<std::string>());
  }
  return out;
}

// The search as it was before whole texts were searched: the engine once per
// line, a carriage return before a line feed dropped, a failure no match, at
// most 200 results.
Lines grep_each_line(std::string_view text, const std::string& pattern, const std::string& flags) {
  Result<BacktrackingPattern, RegexError> regex =
      compile_backtracking(inline_flag_prefix(pattern, flags, std::nullopt));
  if (!regex) return {"compile error"};
  Lines out;
  std::string_view rest = text;
  for (int number = 1; !rest.empty() && out.size() < 200; ++number) {
    const std::size_t feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    FindOutcome found = backtracking_find_at(regex.value(), line, 0);
    if (found.ok() && found.value().has_value()) {
      out.push_back(std::to_string(number) + ":" + cut_long_line(line));
    }
  }
  return out;
}

struct Pattern {
  const char* pattern;
  const char* flags;
};

// Line edges are where the two searches could part: anchors with and without
// m, text anchors, look-around at a line's edge, classes and escapes that take
// a line feed or a carriage return, empty matches, x-mode comments, and word
// boundaries (whose lines are found without them, then decided one by one).
const Pattern kPatterns[] = {
    {"alpha", ""},
    {"a", ""},
    {"ALPHA", "i"},
    {"é", ""},
    {"", ""},
    {"x*", ""},
    {"^a", ""},
    {"a$", ""},
    {"^$", ""},
    {"^", ""},
    {"$", ""},
    {"^a", "m"},
    {"a$", "m"},
    {"^$", "m"},
    {"(?m)^\\w+$", ""},
    {"$", "m"},
    {"\\Aa", "m"},
    {"a\\z", "m"},
    {"\\bfoo\\b", ""},
    {"\\Boo\\B", ""},
    {"\\w+\\b", ""},
    {"(?<=\\n)a", ""},
    {"(?<!b)a", ""},
    {"a(?=\\n)", ""},
    {"a(?=\\r)", ""},
    {"a(?!.)", ""},
    {"\\s", ""},
    {"a\\s", ""},
    {"\\s$", ""},
    {"[^x]$", "m"},
    {"a[^x]b", ""},
    {"\\n", ""},
    {"\\x0A", ""},
    {"[\\n]", ""},
    {"\\D", ""},
    {"\\r", ""},
    {"\\r$", "m"},
    {"a.", ""},
    {".$", "m"},
    {"a.b", "s"},
    {"(?s)a.*b", ""},
    {"[ab]+ [ab]", ""},
    {"\\d|\\pL+", ""},
    {"(a)\\1", ""},
    {"(?>a+)b", ""},
    {" a l p h a  # a comment\n", "x"},
    {"^ \\w+ $ # one word on a line", "xm"},
    {"a|", ""},
    {"a\\b", ""},
    {"(?i)É", ""},
    {"\\Aa|b\\z", ""},
    {"(^|x)a(\\s|$)", ""},
    {"a\\s*b", ""},
    {"[^x]*b", ""},
    {"^\\s*$", ""},
    {"\\S+\\s\\W", "i"},
    {"[\\s\\S]", ""},
    {"(?s).+a", ""},
    {"a\nb", ""},
    {"\\n?a", ""},
    {"\\bab\\b|\\Bb", ""},
    {"\\bé", "i"},
    {"(?<=a)b|(?<![a-z])\\d", ""},
    {"(\\w+) \\1", ""},
    {"^(?=.*foo)", ""},
    {"a(?!b)\\b", ""},
    {"(?>\\s*)$", ""},
    {"-\\b{2}a", ""},
    {"$^", "m"},
    {"$^", ""},
    {"(x\\1)?y", ""},
};

// Patterns searched line by line (no whole-file form): a line end written
// before a line start, apart, which this regex crate may never match.
const Pattern kLineByLine[] = {
    {"($)^", ""},
    {"$(^)", "m"},
    {"a$|^b", ""},
};

// Fixed texts for the edges named above, and seeded random ones that mix line
// feeds, carriage returns and multi-byte characters freely.
std::vector<std::pair<std::string, std::string>> texts() {
  std::vector<std::pair<std::string, std::string>> out = {
      {"plain", "alpha beta\ngamma\n\ndelta alpha\nlast line without feed a"},
      {"crlf", "one a\r\ntwo\r\n\r\nthree a\r\r\nmid\ra cr\r\nend a\r"},
      {"empty lines", "\n\n\n"},
      {"empty", ""},
      {"one char", "a"},
      {"dashes", "x-a\nx--a\nab\n"},
      {"an empty line between", "a\n\nb"},
      {"a line the engine gives up on", "xy\ny\n"},
      {"feed only at end", "a\n"},
      {"words", "foo\nbar foo\nfoobar\nfoo_bar\n"},
      {"across lines", "ab\nb\na\nb\na \n b\na\r\nb\n"},
      {"multi-byte", "é\nnaïve a\n日本語 text\nébb\n"},
      {"more than 200 hits", [] {
         std::string t;
         for (int k = 0; k < 300; ++k) t += (k % 3 == 0 ? "\n" : "a line\n");
         return t;
       }()},
  };
  const char* pieces[] = {"a", "b", "ab", " ", "\r", "\n", "\r\n", "é", "foo", "_", "x", "1"};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    std::string t;
    for (int k = 0; k < 120; ++k) t += pieces[random() % std::size(pieces)];
    out.emplace_back("random " + std::to_string(seed), t);
  }
  return out;
}

TEST_F(GrepFilesLines, EveryPatternHereTakesTheLineSearch) {
  for (const Pattern& p : kPatterns) {
    Result<BacktrackingPattern, RegexError> regex =
        compile_backtracking_for_lines(inline_flag_prefix(p.pattern, p.flags, std::nullopt));
    ASSERT_TRUE(regex) << p.pattern;
    EXPECT_TRUE(backtracking_has_line_form(regex.value())) << "/" << p.pattern << "/" << p.flags;
  }
  for (const Pattern& p : kLineByLine) {
    Result<BacktrackingPattern, RegexError> regex =
        compile_backtracking_for_lines(inline_flag_prefix(p.pattern, p.flags, std::nullopt));
    ASSERT_TRUE(regex) << p.pattern;
    EXPECT_FALSE(backtracking_has_line_form(regex.value())) << "/" << p.pattern << "/" << p.flags;
  }
  // The evaluation commands compile without it: it costs a second compile.
  EXPECT_FALSE(backtracking_has_line_form(compile_backtracking("a").value()));
}

TEST_F(GrepFilesLines, SameLinesAsTheSearchLineByLine) {
  const auto all = texts();
  for (std::size_t k = 0; k < all.size(); ++k) {
    write(home() / ("t" + std::to_string(k) + ".txt"), all[k].second);
  }
  std::vector<Pattern> patterns(std::begin(kPatterns), std::end(kPatterns));
  patterns.insert(patterns.end(), std::begin(kLineByLine), std::end(kLineByLine));
  for (const Pattern& p : patterns) {
    for (std::size_t k = 0; k < all.size(); ++k) {
      EXPECT_EQ(grep_one(home() / ("t" + std::to_string(k) + ".txt"), p.pattern, p.flags),
                grep_each_line(all[k].second, p.pattern, p.flags))
          << "/" << p.pattern << "/" << p.flags << " on " << all[k].first;
    }
  }
}

// "FILE:LINE:CONTENT" lines of `grep -rnE`, sorted; grep's exit status 1 (no
// line matched) is an answer, 2 is a failure.
Lines run_grep(const fs::path& dir, const std::string& pattern) {
  const std::string command = "LC_ALL=C.UTF-8 /usr/bin/grep -rnE -e '" + pattern + "' '" +
                              dir.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {"popen failed"};
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return {"grep failed"};
  Lines out;
  for (std::size_t at = 0; at < output.size();) {
    const std::size_t end = output.find('\n', at);
    out.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(GrepFilesLines, SameLinesAsGnuGrep) {
  // Files without carriage returns, binary bytes or long lines: where grep
  // and this search read a file alike.
  const fs::path dir = home() / "tree";
  write(dir / "notes.txt", "the quick brown fox\njumps over\nthe lazy dog\n\nfox 42 and 7\n");
  write(dir / "src" / "main.c", "int main(void) {\n  return 42;\n}\n// fox\n");
  write(dir / "src" / "deep" / "x.md", "# Title\nfoxes and foxhounds\nno end feed fox");
  write(dir / "empty.txt", "");
  write(dir / ".hidden" / "h.txt", "hidden fox\n");
  const char* patterns[] = {"fox", "return", "the", "absent", "fox|dog", "[0-9]+",
                            "^the", "fox$", "o.e", "(fo)+x(es)?", "o{2}", "^$", "^[^ ]+$"};
  for (const char* pattern : patterns) {
    Reply r = invoke("grep_files", {{"directory", dir.string()}, {"pattern", pattern}, {"flags", ""}});
    ASSERT_TRUE(r.ok) << pattern;
    Lines ours;
    for (const Json& g : r.value) {
      ours.push_back(g["file"].get<std::string>() + ":" + std::to_string(g["line"].get<int>()) +
                     ":" + g["content"].get<std::string>());
    }
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, run_grep(dir, pattern)) << pattern;
  }
}

}  // namespace
}  // namespace tb
