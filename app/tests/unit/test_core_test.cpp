#include "commands/regex/test_core.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <thread>

#include "eval_test_support.h"
#include "temp_home.h"
#include "engines/in_process/ecmascript_engine.h"
#include "engines/in_process/pattern_prep.h"

namespace tb {
namespace {

using testing::note;
using testing::spans;
using testing::test_regex;

// One flavour per in-process engine while no engine program is present.
const std::optional<std::string> kBacktracking = std::nullopt;  // kind 17
const std::optional<std::string> kRustSyntax = "rust";          // kind 18
const std::optional<std::string> kEcmascript = "javascript";    // kind 19
const std::optional<std::string> kPcre2 = "php";                // kind 20
const std::optional<std::string> kAllEngines[] = {kBacktracking, kRustSyntax, kEcmascript, kPcre2};

std::string name_of(const std::optional<std::string>& flavor) { return flavor.value_or("(none)"); }

TEST(TestCore, EngineChoiceAndNotes) {
  struct Case {
    std::optional<std::string> flavor;
    EngineFlavor kind;
    const char* note;
  } cases[] = {
      {std::nullopt, EngineFlavor::InProcessBacktracking, "backtrack-regex"},
      {"rust", EngineFlavor::InProcessRustSyntax, "authentic-rust-regex"},
      {"Rust", EngineFlavor::InProcessRustSyntax, "rust-syntax"},
      {"go", EngineFlavor::InProcessRustSyntax, "rust-syntax"},
      {"re2", EngineFlavor::InProcessRustSyntax, "rust-syntax"},
      {"javascript", EngineFlavor::InProcessEcmascript, "authentic-ecmascript"},
      {"TypeScript", EngineFlavor::InProcessEcmascript, "authentic-ecmascript"},
      {"dart", EngineFlavor::InProcessEcmascript, "authentic-ecmascript"},
      {"php", EngineFlavor::InProcessPcre2, "pcre2"},
      {"shell", EngineFlavor::InProcessPcre2, "pcre2"},
      {"Java", EngineFlavor::InProcessPcre2, "pcre2"},
      {"postgresql", EngineFlavor::InProcessPcre2, "pcre2"},
      {"swift", EngineFlavor::InProcessBacktracking, "backtrack-regex"},
      {"cobol", EngineFlavor::InProcessBacktracking, "backtrack-regex"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_engine(c.flavor), c.kind) << name_of(c.flavor);
    Reply r = test_regex("b+", "abba", "", c.flavor);
    EXPECT_EQ(spans(r), "1:bb") << name_of(c.flavor);
    EXPECT_EQ(note(r), c.note) << name_of(c.flavor);
  }
  // A pattern Rust's syntax refuses is taken by the backtracking engine.
  Reply behind = test_regex("(?<=a)b", "abcb", "", "rust");
  EXPECT_EQ(spans(behind), "1:b");
  EXPECT_EQ(note(behind), "backtracking");
  // An empty result carries no note at all.
  Reply none = test_regex("z", "abc", "", "rust");
  ASSERT_TRUE(none.ok);
  EXPECT_TRUE(none.value.empty());
}

TEST(TestCore, MatchesPerEngine) {
  struct Case {
    const char* name;
    const char* pattern;
    const char* text;
    const char* flags;
    // Expected per engine: backtracking, Rust syntax, JavaScript, PCRE2.
    const char* want[4];
  } cases[] = {
      {"empty match after a match", "a*", "aa", "", {"0:aa 2:", "0:aa", "0:aa 2:", "0:aa 2:"}},
      {"anchor sees the subject start", "^a", "aaa", "", {"0:a", "0:a", "0:a", "0:a"}},
      {"empty pattern on a four-byte character", "", "😀", "", {"0: 4:", "0: 4:", "0: 4:", "0: 4:"}},
      {"empty pattern on an empty subject", "", "", "", {"0:", "0:", "0:", "0:"}},
      {"byte offsets after a two-byte character", "x", "éx", "", {"2:x", "2:x", "2:x", "2:x"}},
      {"ignore case", "A", "aA", "i", {"0:a 1:A", "0:a 1:A", "0:a 1:A", "0:a 1:A"}},
      {"multi-line", "^b", "a\nb", "m", {"2:b", "2:b", "2:b", "2:b"}},
      {"dot matches a line feed", "a.b", "a\nb", "s", {"0:a\nb", "0:a\nb", "0:a\nb", "0:a\nb"}},
      {"flags the engine does not take are dropped", "a", "a", "gnd", {"0:a", "0:a", "0:a", "0:a"}},
      // Rust's classes are Unicode-aware; JavaScript's \d is ASCII only.
      {"Unicode digit", R"(\d)", "٣", "", {"0:٣", "0:٣", "", "0:٣"}},
      {"Unicode word boundary", R"(\bé\w*)", "x été", "", {"2:été", "2:été", "5:é", "2:été"}},
  };
  for (const Case& c : cases) {
    for (int e = 0; e < 4; ++e) {
      EXPECT_EQ(spans(test_regex(c.pattern, c.text, c.flags, kAllEngines[e])), c.want[e])
          << c.name << " / " << name_of(kAllEngines[e]);
    }
  }
}

TEST(TestCore, GroupsAndCaptures) {
  struct Case {
    std::optional<std::string> flavor;
    const char* pattern;
  } cases[] = {
      {kBacktracking, "(?P<x>a)|(?P<y>b)"},
      {kRustSyntax, "(?P<x>a)|(?P<y>b)"},
      {kEcmascript, "(?<x>a)|(?<y>b)"},
      {kPcre2, "(?<x>a)|(?<y>b)"},
  };
  for (const Case& c : cases) {
    Reply r = test_regex(c.pattern, "b", "", c.flavor);
    ASSERT_TRUE(r.ok) << name_of(c.flavor) << dump_json(r.value);
    ASSERT_EQ(r.value.size(), 1u);
    EXPECT_EQ(r.value[0]["captures"], Json::parse(R"([null,"b"])")) << name_of(c.flavor);
    EXPECT_EQ(r.value[0]["groups"], Json::parse(R"({"y":"b"})")) << name_of(c.flavor);
    // The fields come in their fixed order.
    std::vector<std::string> keys;
    for (auto it = r.value[0].begin(); it != r.value[0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"match", "index", "groups", "captures", "engine_note"}));
  }
  // JavaScript lets alternatives share a name; the group that took part gives the text.
  Reply shared = test_regex("(?<d>a)|(?<d>b)", "b", "", kEcmascript);
  ASSERT_TRUE(shared.ok) << dump_json(shared.value);
  EXPECT_EQ(shared.value[0]["groups"], Json::parse(R"({"d":"b"})"));
}

TEST(TestCore, StickyMode) {
  EXPECT_EQ(spans(test_regex("a", "aba", "y", kEcmascript)), "0:a");
  EXPECT_EQ(spans(test_regex("a", "aba", "", kEcmascript)), "0:a 2:a");
  EXPECT_EQ(spans(test_regex("b", "ab", "y", kEcmascript)), "");
  // Sticky mode stops quietly at 10,000 matches.
  Reply many = test_regex("a", std::string(20'000, 'a'), "y", kEcmascript);
  ASSERT_TRUE(many.ok);
  EXPECT_EQ(many.value.size(), 10'000u);
  Reply empties = test_regex("", std::string(10'000, 'a'), "gy", kEcmascript);
  ASSERT_TRUE(empties.ok);
  EXPECT_EQ(empties.value.size(), 10'000u);
}

TEST(TestCore, MatchSafetyLimit) {
  for (const auto& flavor : kAllEngines) {
    Reply fits = test_regex("", std::string(9'999, 'a'), "", flavor);
    ASSERT_TRUE(fits.ok) << name_of(flavor);
    EXPECT_EQ(fits.value.size(), 10'000u) << name_of(flavor);
    Reply over = test_regex("", std::string(10'000, 'a'), "", flavor);
    EXPECT_FALSE(over.ok) << name_of(flavor);
    EXPECT_EQ(dump_json(over.value), R"({"kind":"SafetyLimitExceeded","limit":10000,"what":"Match"})")
        << name_of(flavor);
  }
  // Skipped adjacent empty matches still use attempts: 5,000 "ab" give 5,000
  // matches and 5,000 skipped empties, then the 10,001st attempt.
  Reply rust = test_regex("b*", std::string(10'000, 'b') + "a", "", kRustSyntax);
  EXPECT_EQ(spans(rust), "0:" + std::string(10'000, 'b') + " 10001:");
  std::string ab;
  for (int i = 0; i < 5'000; ++i) ab += "ab";
  Reply adjacent = test_regex("a*", ab, "", kRustSyntax);
  EXPECT_FALSE(adjacent.ok);
  EXPECT_EQ(adjacent.value["what"], "Match");
}

TEST(TestCore, InputLimitBeforeAnyEngine) {
  const std::string big(10'000'001, 'a');
  for (const auto& flavor : {kBacktracking, kRustSyntax, kEcmascript, kPcre2,
                             std::optional<std::string>("java")}) {
    // The pattern does not compile: only a check made before the engine can answer.
    Reply r = test_regex("(", big, "", flavor);
    EXPECT_EQ(dump_json(r.value),
              R"({"got_bytes":10000001,"kind":"InputTooLarge","limit_bytes":10000000})")
        << name_of(flavor);
  }
  Reply exact = test_regex("b", std::string(10'000'000, 'a'), "", kPcre2);
  EXPECT_TRUE(exact.ok);
}

TEST(TestCore, InvalidPatterns) {
  struct Case {
    std::optional<std::string> flavor;
    const char* pattern;
    const char* message_start;
  } cases[] = {
      {kPcre2, "a(b", "Invalid regex: PCRE2: error compiling pattern at offset 3: missing closing parenthesis"},
      {kEcmascript, "a(b", "Invalid regex: "},
      {kRustSyntax, "a(b", ""},
      {kBacktracking, "a(b", ""},
  };
  for (const Case& c : cases) {
    Reply r = test_regex(c.pattern, "ab", "", c.flavor);
    ASSERT_FALSE(r.ok) << name_of(c.flavor);
    EXPECT_EQ(r.value["kind"], "InvalidPattern") << name_of(c.flavor);
    const std::string message = r.value["message"].get<std::string>();
    EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
    EXPECT_FALSE(message.empty());
  }
}

// A pattern that backtracks without end never holds a command: each engine
// stops at its limit with an error, never with a silently wrong answer.
TEST(TestCore, CatastrophicPatternsEndWithAnError) {
  const std::string text = std::string(30, 'a') + "cab";  // the right answer is "ab" at 31
  struct Case {
    std::optional<std::string> flavor;
    const char* message;
  } cases[] = {
      {kBacktracking, "Max limit for backtracking count exceeded"},
      {kEcmascript, kEcmascriptLimitMessage.data()},
      {kPcre2, "pcre2 match error: PCRE2: error matching: match limit exceeded"},
  };
  for (const Case& c : cases) {
    // The look-ahead keeps the backtracking engine from handing the pattern
    // to its linear-time delegate.
    Reply r = test_regex("(?=a)(a+)+b", text, "", c.flavor);
    ASSERT_FALSE(r.ok) << name_of(c.flavor) << spans(r);
    EXPECT_EQ(dump_json(r.value), dump_json(Json{{"kind", "Other"}, {"message", c.message}}))
        << name_of(c.flavor);
  }
  // The Rust-syntax engine does not backtrack and finds the right answer.
  EXPECT_EQ(spans(test_regex("(a+)+b", text, "", kRustSyntax)), "31:ab");
  // A slow search that really finds nothing is still just no match.
  EXPECT_EQ(spans(test_regex("(a+)+b", std::string(22, 'a') + "c", "", kEcmascript)), "");
}

// JavaScript counts in UTF-16 units and the results in UTF-8 bytes. Over a
// long text of one- to four-byte characters in no regular order, every match
// of the JavaScript engine must stand where PCRE2, which counts bytes itself,
// puts it: characters fall across every kind of boundary the offset mapping
// keeps, and surrogate pairs are met at both ends of a match.
TEST(TestCore, JavaScriptOffsetsOverALongMixedText) {
  const char* pieces[] = {"a", "é", "€", "😀", "x", " ", "😀x", "ab"};
  std::string text;
  std::uint32_t seed = 7;
  while (text.size() < 9'000) {
    seed = seed * 1103515245 + 12345;
    text += pieces[(seed >> 16) % 8];
  }
  for (const char* pattern : {"x", "😀+x?", "(€|😀)(x)?", "", "[^a ]{3}", "(?<=😀)x"}) {
    const Reply pcre2 = test_regex(pattern, text, "u", kPcre2);
    ASSERT_TRUE(pcre2.ok) << pattern;
    ASSERT_GT(pcre2.value.size(), 50u) << pattern;
    const Reply js = test_regex(pattern, text, "u", kEcmascript);
    ASSERT_TRUE(js.ok) << pattern;
    EXPECT_EQ(spans(js), spans(pcre2)) << pattern;
    for (std::size_t m = 0; m < js.value.size(); ++m) {
      EXPECT_EQ(js.value[m]["captures"], pcre2.value[m]["captures"]) << pattern << " match " << m;
    }
  }
  // Without the u flag a class takes half of a surrogate pair; the match is
  // widened to the whole character rather than cut inside it.
  EXPECT_EQ(spans(test_regex("[^a]", "a😀", "", kEcmascript)), "1:😀");
}

// A text that is not UTF-8 is refused, wherever the fault stands and whatever
// surrounds it. JavaScriptCore's own conversion of the text is the check: a
// JavaScriptCore that took such bytes in some other way must not let one by.
TEST(TestCore, JavaScriptRefusesTextThatIsNotUtf8) {
  const std::string before = std::string(1'000, 'a') + "é" + std::string(300, 'b');
  struct Case {
    const char* name;
    std::string fault;
  } cases[] = {
      {"cut four-byte character at the end", "\xF0\x9F\x98"},
      {"stray continuation byte", "a\x80" "b"},
      {"continuation bytes alone", "\x80\x80"},
      {"overlong slash", "\xC0\xAF"},
      {"encoded surrogate", "\xED\xA0\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80"},
      {"byte never used", "\xFF"},
  };
  for (const Case& c : cases) {
    for (const std::string& text : {c.fault, before + c.fault, before + c.fault + before}) {
      Reply r = test_regex("b", text, "", kEcmascript);
      EXPECT_EQ(dump_json(r.value), R"({"kind":"Other","message":"text is not valid UTF-8"})")
          << c.name << " after " << text.size() - c.fault.size() << " bytes";
    }
  }
  EXPECT_EQ(spans(test_regex("😀", before + "😀", "", kEcmascript)), "1302:😀");
}

TEST(TestCore, ConcurrentRequestsGetTheSameAnswers) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "key" + std::to_string(i) + "=välue" + std::to_string(i) + "; ";
  auto run_all = [&] {
    std::vector<std::string> out;
    for (const auto& flavor : kAllEngines) {
      out.push_back(dump_json(test_regex(R"((\w+)=(\w+))", text, "", flavor).value));
      out.push_back(dump_json(
          testing::replace_regex(R"((\w+)=(\w+))", text, "", R"(\U$2\E:$1)", flavor).value));
    }
    return out;
  };
  const std::vector<std::string> expected = run_all();
  std::vector<std::string> a, b;
  std::thread ta([&] { for (int i = 0; i < 3; ++i) a = run_all(); });
  std::thread tb([&] { for (int i = 0; i < 3; ++i) b = run_all(); });
  ta.join();
  tb.join();
  EXPECT_EQ(a, expected);
  EXPECT_EQ(b, expected);
}

TEST(PatternPreparation, InlineFlagPrefix) {
  struct Case {
    const char* flags;
    std::optional<std::string> flavor;
    const char* want;
  } cases[] = {
      {"gim", "python", "(?im)p"}, {"gi", "ruby", "(?im)p"},  {"m", "ruby", "(?sm)p"},
      {"m", "Ruby", "(?sm)p"},     {"", "ruby", "(?m)p"},     {"U", "go", "(?U)p"},
      {"U", "java", "p"},          {"g", std::nullopt, "p"},  {"smx", std::nullopt, "(?smx)p"},
      {"ii", std::nullopt, "(?ii)p"}, {"m", std::nullopt, "(?m)p"}, {"M", "rust", "p"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inline_flag_prefix("p", c.flags, c.flavor), c.want) << c.flags << name_of(c.flavor);
  }
  EXPECT_EQ(ecmascript_flags("gimsuyvd"), "imsuy");
  EXPECT_EQ(next_char_boundary("aé", 0), 1u);
  EXPECT_EQ(next_char_boundary("éa", 0), 2u);
  EXPECT_EQ(next_char_boundary("é", 0), 2u);
  EXPECT_EQ(next_char_boundary("ab", 2), 3u);
}

TEST(PatternPreparation, EcmascriptGroupNames) {
  EXPECT_EQ(ecmascript_group_names(R"((a)(?<x>b)(?:c)(?=d)(?<=e)(?<!f)[(](?<\u0079>g)\((h))"),
            (std::vector<std::string>{"", "x", "y", ""}));
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

// The script runners' interpreters are found the way the runners find them:
// the override variable (a regular file), then an executable on PATH. A
// flavour whose interpreter is missing must not count as having its engine.
namespace fs = std::filesystem;

class InterpreterLookup : public testing::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    for (const char* name : {"PATH", "TAVELBROOK_DART_BIN", "TAVELBROOK_R_BIN"}) {
      if (const char* v = std::getenv(name)) saved_[name] = v;
    }
  }
  void TearDown() override {
    for (const char* name : {"PATH", "TAVELBROOK_DART_BIN", "TAVELBROOK_R_BIN"}) {
      auto it = saved_.find(name);
      if (it != saved_.end()) ::setenv(name, it->second.c_str(), 1);
      else ::unsetenv(name);
    }
    TempHome::TearDown();
  }
  std::string tool(const std::string& rel, bool executable) {
    const fs::path path = home() / rel;
    write(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), executable ? 0755 : 0644);
    return path.string();
  }
  std::map<std::string, std::string> saved_;
};

TEST_F(InterpreterLookup, RunnerFlavoursNeedTheirInterpreter) {
  for (const char* fixed : {"/usr/local/bin/dart", "/opt/homebrew/bin/dart", "/usr/local/bin/Rscript",
                            "/opt/homebrew/bin/Rscript"}) {
    if (fs::exists(fixed)) GTEST_SKIP() << fixed << " is found whatever PATH says";
  }
  tool("bin/dart", true);
  tool("rbin/Rscript", true);
  const std::string plain_dart = tool("plain/dart", false);
  const std::string bin = (home() / "bin").string(), empty = (home() / "none").string();
  struct Case {
    const char* name;
    EngineFlavor kind;
    std::string path;
    std::optional<std::string> override_dart;
    bool found;
  } cases[] = {
      {"dart on PATH", EngineFlavor::Dart, bin, std::nullopt, true},
      {"no dart anywhere", EngineFlavor::Dart, empty, std::nullopt, false},
      {"a dart on PATH that cannot run is passed over", EngineFlavor::Dart, (home() / "plain").string(),
       std::nullopt, false},
      {"the override names the interpreter", EngineFlavor::Dart, empty, plain_dart, true},
      {"an override naming nothing falls back to PATH", EngineFlavor::Dart, bin, empty + "/dart", true},
      {"an override naming nothing, no dart on PATH", EngineFlavor::Dart, empty, empty + "/dart", false},
      {"R looks for Rscript, not dart", EngineFlavor::R, bin, std::nullopt, false},
      {"Rscript on PATH", EngineFlavor::R, bin + ":" + (home() / "rbin").string(), std::nullopt, true},
      {"an engine program without an interpreter", EngineFlavor::Java, empty, std::nullopt, true},
  };
  for (const Case& c : cases) {
    ::setenv("PATH", c.path.c_str(), 1);
    ::unsetenv("TAVELBROOK_R_BIN");
    if (c.override_dart) ::setenv("TAVELBROOK_DART_BIN", c.override_dart->c_str(), 1);
    else ::unsetenv("TAVELBROOK_DART_BIN");
    EXPECT_EQ(interpreter_found(c.kind), c.found) << c.name;
  }
}

}  // namespace
}  // namespace tb
