/*
 * Pins down what the engines share when they run an interpreter: parsing the JSON request,
 * locating the program, handing the request over on a descriptor, and turning printed match lines
 * into a reply. Expected texts are compared in full, so a changed word or column fails a test. The
 * locator tests change PATH, HOME and an override variable of the whole process, and so depend on
 * their fixture and on restoring values themselves.
 */
#include "tavelbrook/script_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tb::sidecar::runner {
namespace {

// Columns count from 1 and name the offending byte: "nope" fails at 2, where "null" would need a
// u. When input runs out, the column is that of the last byte, so "[1," gives 3. Nesting of 127
// arrays parses, and the 128th opening bracket is refused.
TEST(JsonReader, ErrorTextsAndPositions) {
  struct Case {
    std::string input;
    std::string message;
  } cases[] = {
      {"x", "expected value at line 1 column 1"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"nope", "expected ident at line 1 column 2"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"{}{}", "trailing characters at line 1 column 3"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\qb\"", "invalid escape at line 1 column 4"},
      {std::string("\"a\x01\""), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"-x", "invalid number at line 1 column 2"},
      {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
      {std::string(127, '[') + std::string(127, ']'), ""},
      {std::string(128, '[') + std::string(128, ']'), "recursion limit exceeded at line 1 column 128"},
      // Past a plain run longer than the one that takes room at once.
      {"\"" + std::string(5000, 'a') + "\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 5002"},
      {"\"" + std::string(5000, 'a'), "EOF while parsing a string at line 1 column 5001"},
      {"\"" + std::string(5000, 'a') + "\\", "EOF while parsing a string at line 1 column 5002"},
  };
  for (const Case& c : cases) {
    JsonParseError error;
    const auto v = parse_json(c.input, error);
    // An empty expected message marks input that must parse.
    if (c.message.empty()) {
      EXPECT_TRUE(v.has_value()) << c.input << ": " << error.message;
    } else {
      EXPECT_FALSE(v.has_value()) << c.input;
      EXPECT_EQ(error.message, c.message) << c.input;
    }
  }
}

TEST(JsonReader, KeepsTheLastOfTwoKeysAndWritesKeysInByteOrder) {
  JsonParseError error;
  const auto v = parse_json(R"({"z":1,"b":[true,null,-1.5e3],"a":"\u00e9\ud83d\ude00","b":"last"})", error);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(write_json(*v), "{\"a\":\"é😀\",\"b\":\"last\",\"z\":1}");
  EXPECT_EQ(v->string_member("b"), "last");
  // The member exists but holds a number, so asking for it as a string yields nothing.
  EXPECT_EQ(v->string_member("z"), std::nullopt);
}

TEST(JsonReader, LongStringsKeepEveryEscapeAndByte) {
  // Runs of 70000 bytes on both sides of the escapes show that no byte is lost where plain copying
  // stops and resumes.
  const std::string run(70000, 'r');
  const std::string line = "{\"op\":\"replace\",\"text\":\"" + run + "\\n\\u00e9\\ud83d\\ude00\\\"" + run +
                           "é\",\"replacement\":\"" + run + "\",\"pattern\":5}";
  const auto parsed = parse_request(line);
  ASSERT_TRUE(std::holds_alternative<sidecar::Request>(parsed)) << std::get<std::string>(parsed);
  const sidecar::Request& r = std::get<sidecar::Request>(parsed);
  EXPECT_EQ(r.op, "replace");
  EXPECT_EQ(r.text, run + "\né😀\"" + run + "é");
  EXPECT_EQ(r.replacement, run);
  EXPECT_EQ(r.pattern, "");  // not a string: the default
}

TEST(MatchLines, FieldsAreEscapedAndNeverTrimmed) {
  // Fields are start, length, match, then captures. An unescaped \N is a group that took no part,
  // while an empty field is a group that matched nothing. The blank line yields no match.
  const auto m = parse_match_lines(Program::Elixir, "0\t3\t a\\tb \t\\N\t\t \\n \r\n\n5\tx\tq\n", false);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].match, " a\tb ");
  EXPECT_EQ(m[0].length, 3u);
  ASSERT_EQ(m[0].captures.size(), 3u);
  EXPECT_EQ(m[0].captures[0], std::nullopt);
  EXPECT_EQ(m[0].captures[1], "");
  // The carriage return before the line feed belongs to the line ending and goes; the space before
  // it stays.
  EXPECT_EQ(m[0].captures[2], " \n ");
  EXPECT_EQ(m[1].index, 5);
  EXPECT_EQ(m[1].length, 0u);  // not a number: Elixir reads 0
}

TEST(MatchLines, FieldRulesPerProgram) {
  // The header names the first group "year" and leaves the second unnamed. Only the first of the
  // four rows survives for R, which also drops the start of -1.
  const std::string out = "#year,\n0\t4\t2024\t2024\t\\N\nx\t1\tq\n1\t-\tq\n-1\t1\tz\n";
  const auto r = parse_match_lines(Program::R, out, true);
  ASSERT_EQ(r.size(), 1u);  // R skips a line whose start or length is not a number
  ASSERT_EQ(r[0].groups.size(), 1u);
  EXPECT_EQ(r[0].groups[0], (std::pair<std::string, std::string>{"year", "2024"}));

  // Dart keeps the start of -1 that R drops, but loses the row starting at 1.5.
  const auto dart = parse_match_lines(Program::Dart, "-1\t1\tz\n1.5\t1\ty\n", false);
  ASSERT_EQ(dart.size(), 1u);
  EXPECT_EQ(dart[0].index, -1);

  EXPECT_TRUE(parse_match_lines(Program::R, "#\n", true).empty());
  // The unnamed group appears in captures, as null, but not in groups.
  EXPECT_EQ(matches_reply(Program::R, r),
            R"({"matches":[{"captures":["2024",null],"groups":{"year":"2024"},"index":0,"match":"2024"}],"status":"ok"})");
}

TEST(Utf8, ErrorDescriptionsAndTrimming) {
  EXPECT_EQ(utf8_error("ok é"), std::nullopt);
  EXPECT_EQ(utf8_error("ab\xff"), "invalid utf-8 sequence of 1 bytes from index 2");
  // E2 82 begins a valid character that z breaks off, so both bytes count as one error. With
  // nothing after them, the next case calls the sequence incomplete instead.
  EXPECT_EQ(utf8_error("a\xe2\x82z"), "invalid utf-8 sequence of 2 bytes from index 1");
  EXPECT_EQ(utf8_error("a\xe2\x82"), "incomplete utf-8 byte sequence from index 1");
  EXPECT_EQ(lossy_utf8("a\xffz"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(lossy_utf8("a\xe2\x82z\xe2\x82"), "a\xEF\xBF\xBDz\xEF\xBF\xBD");
  // The ends hold U+3000 and U+00A0, so trimming must recognise white space of several bytes.
  EXPECT_EQ(trim_white_space("\xE3\x80\x80 \t xyz \xC2\xA0\n"), "xyz");
  EXPECT_EQ(trim_white_space(" \n"), "");
}

// Builds a folder tree named after the process id, so that test processes running together do not
// collide, and puts PATH back afterwards. HOME is not covered: a test that changes it must restore
// it.
class Locator : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("tb-locate-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "a");
    std::filesystem::create_directories(dir_ / "b");
    std::filesystem::create_directories(dir_ / "home/bin");
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    ::unsetenv("TB_TEST_BIN");
    std::filesystem::remove_all(dir_);
  }
  std::string make(const std::string& rel, bool executable) {
    const auto p = dir_ / rel;
    std::ofstream(p) << "#!/bin/sh\n";
    std::filesystem::permissions(p, executable ? std::filesystem::perms::owner_all : std::filesystem::perms::owner_read);
    return p.string();
  }
  std::filesystem::path dir_;
  std::string saved_path_;
};

TEST_F(Locator, OverrideThenPathThenNothing) {
  const std::string plain = make("a/tool", false);
  const std::string exec_b = make("b/tool", true);
  ::setenv("PATH", ((dir_ / "a").string() + ":" + (dir_ / "b").string()).c_str(), 1);
  // A non-executable file on PATH is passed over.
  EXPECT_EQ(locate_interpreter("tool", "TB_TEST_BIN", {}), exec_b);
  // The override wins even when it is not executable.
  ::setenv("TB_TEST_BIN", plain.c_str(), 1);
  EXPECT_EQ(locate_interpreter("tool", "TB_TEST_BIN", {}), plain);
  // An override naming a folder is ignored.
  ::setenv("TB_TEST_BIN", dir_.c_str(), 1);
  EXPECT_EQ(locate_interpreter("tool", "TB_TEST_BIN", {}), exec_b);
  ::unsetenv("PATH");
  // The override still names a folder and PATH is gone, so the fallback list decides: the missing
  // file is skipped, and the next is taken although it is not executable.
  EXPECT_EQ(locate_interpreter("tool", "TB_TEST_BIN", {"/nonexistent/tool", plain}), plain);
  EXPECT_EQ(locate_interpreter("tool", "TB_TEST_BIN", {}), std::nullopt);
}

TEST_F(Locator, TildeEntriesStartAtHome) {
  const std::string tool = make("home/bin/tool", true);
  const char* saved_home = std::getenv("HOME");
  // Copied before the setenv below, which may invalidate the pointer getenv returned.
  const std::string home = saved_home ? saved_home : "";
  ::setenv("HOME", (dir_ / "home").c_str(), 1);
  ::setenv("PATH", "~/./bin/", 1);
  // The "." and the trailing slash of the entry must not show up in the resulting path.
  EXPECT_EQ(locate_interpreter("tool", "TB_TEST_BIN", {}), (dir_ / "home" / "bin" / "tool").string());
  ::setenv("HOME", home.c_str(), 1);
  (void)tool;
}

TEST(RequestPayload, LengthsThenBytesAsTheyAre) {
  Request r;
  r.op = "replace";
  r.pattern = std::string("\r\n\0", 3);
  r.flags = "i";
  r.text = "a\r\nb";
  r.replacement = "\"";
  // The header gives the byte lengths of pattern, flags, text and replacement: 16 bytes with its
  // line feed, plus 3 + 1 + 4 + 1, makes 25. Lengths let line feeds and NULs travel unescaped.
  EXPECT_EQ(request_payload(r), std::string("replace 3 1 4 1\n\r\n\0ia\r\nb\"", 25));
  // Only a replace sends its replacement.
  r.op = "test";
  EXPECT_EQ(request_payload(r), std::string("test 3 1 4 0\n\r\n\0ia\r\nb", 21));
}

TEST(RunChild, TheRequestIsReadOnDescriptorThree) {
  Request r;
  r.op = "test";
  r.text = std::string("x\r\n\0y", 5);
  // The shell first copies descriptor 3 to its output, then lists the link behind it, which shows
  // what kind of file it is.
  const ChildResult child = run_child_with_request("/bin/sh", {"-c", "cat <&3; ls -l /proc/self/fd/3"}, std::nullopt, r);
  ASSERT_TRUE(child.exited) << child.err;
  // The header takes 13 bytes and the text 5; what follows is the listing.
  EXPECT_EQ(child.out.substr(0, 18), std::string("test 0 0 5 0\nx\r\n\0y", 18));
  // The file has no name in any folder.
  EXPECT_NE(child.out.find("/memfd:"), std::string::npos) << child.out;
}

}  // namespace
}  // namespace tb::sidecar::runner
