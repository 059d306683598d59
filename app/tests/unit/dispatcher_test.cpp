/*
 * Checks the command dispatcher by handing it command names with JSON arguments and comparing the
 * replies, without a window or a page. Most dispatcher tests go through the helper call, which
 * parses the argument text, runs the command synchronously and hands back a Reply whose ok flag
 * decides whether value holds a result or an error. One test compares the serialised form of
 * replies with a reference serialiser kept here. The last tests leave the dispatcher and check the
 * table that maps flavor names to engine kinds, including what it writes to stderr.
 */
#include "main/dispatcher.h"

#include <gtest/gtest.h>

#include <string>

#include "engines/engine_flavor.h"

namespace tb {
namespace {

Reply call(const std::string& name, const std::string& args) {
  // An empty optional means the dispatcher does not know the command, which differs from a known
  // command that fails and replies with ok false. Malformed JSON in args makes Json::parse throw,
  // which also fails the test.
  std::optional<Reply> r = invoke_blocking(InvokeCall{name, Json::parse(args), nullptr});
  EXPECT_TRUE(r.has_value()) << name;
  // EXPECT_TRUE above does not stop the test, so a default Reply stands in and the caller's own
  // checks still run.
  return r.value_or(Reply{});
}

TEST(Dispatcher, UnknownCommandIsNotRecognised) {
  EXPECT_FALSE(invoke_blocking(InvokeCall{"no_such_cmd", Json::object(), nullptr}).has_value());
  EXPECT_EQ(command_not_found("no_such_cmd"), "Command no_such_cmd not found");
}

// Arguments are checked in the command's own order and the first bad one is reported: {"text":5}
// lacks pattern and has a wrong text, yet the error names pattern. An array in place of the
// argument object counts as an object without the key, so it gives the missing key error.
TEST(Dispatcher, ArgumentErrors) {
  struct Case {
    const char* name;
    const char* command;
    // Must be well-formed JSON, since call parses it before the dispatcher sees it; the mistakes
    // under test are in keys, types and ranges.
    const char* args;
    const char* message;
  } cases[] = {
      {"missing flags", "test_regex", R"({"pattern":"a","text":"a"})",
       "invalid args `flags` for command `test_regex`: command test_regex missing required key flags"},
      {"first bad argument wins", "test_regex", R"({"text":5})",
       "invalid args `pattern` for command `test_regex`: command test_regex missing required key pattern"},
      {"null for a string", "test_regex", R"({"pattern":null,"text":"","flags":""})",
       "invalid args `pattern` for command `test_regex`: invalid type: null, expected a string"},
      {"integer for a string", "test_regex", R"({"pattern":"a","text":5,"flags":""})",
       "invalid args `text` for command `test_regex`: invalid type: integer `5`, expected a string"},
      {"negative integer", "test_regex", R"({"pattern":"a","text":-5,"flags":""})",
       "invalid args `text` for command `test_regex`: invalid type: integer `-5`, expected a string"},
      {"float", "test_regex", R"({"pattern":1.5,"text":"","flags":""})",
       "invalid args `pattern` for command `test_regex`: invalid type: floating point `1.5`, expected a string"},
      {"boolean", "replace_regex", R"({"pattern":true})",
       "invalid args `pattern` for command `replace_regex`: invalid type: boolean `true`, expected a string"},
      {"array", "engine_available_for_flavor", R"({"flavor":[]})",
       "invalid args `flavor` for command `engine_available_for_flavor`: invalid type: sequence, expected a string"},
      {"object", "engine_enabled_for_flavor", R"({"flavor":{}})",
       "invalid args `flavor` for command `engine_enabled_for_flavor`: invalid type: map, expected a string"},
      {"string for an optional string", "test_regex",
       R"({"pattern":"a","text":"a","flags":"","flavor":7})",
       "invalid args `flavor` for command `test_regex`: invalid type: integer `7`, expected a string"},
      {"byte out of range", "write_file_bytes", R"({"path":"/tmp/x","data":[1,256]})",
       "invalid args `data` for command `write_file_bytes`: invalid value: integer `256`, expected u8"},
      {"byte of wrong type", "write_file_bytes", R"({"path":"/tmp/x","data":["a"]})",
       "invalid args `data` for command `write_file_bytes`: invalid type: string \"a\", expected u8"},
      {"data not a list", "write_file_bytes", R"({"path":"/tmp/x","data":"abc"})",
       "invalid args `data` for command `write_file_bytes`: invalid type: string \"abc\", expected a sequence"},
      // Texts moved out of the arguments rather than copied keep the errors.
      {"text missing", "replace_regex", R"({"pattern":"a","flags":"","replacement":"x"})",
       "invalid args `text` for command `replace_regex`: command replace_regex missing required key text"},
      {"replacement of wrong type", "replace_regex", R"({"pattern":"a","text":"a","flags":"","replacement":[]})",
       "invalid args `replacement` for command `replace_regex`: invalid type: sequence, expected a string"},
      {"contents null", "write_file_text", R"({"path":"/tmp/x","contents":null})",
       "invalid args `contents` for command `write_file_text`: invalid type: null, expected a string"},
      {"audio not text", "transcribe_audio", R"({"audioBase64":{}})",
       "invalid args `audioBase64` for command `transcribe_audio`: invalid type: map, expected a string"},
      {"text taken, later key missing", "test_regex", R"({"pattern":"a","text":"abc"})",
       "invalid args `flags` for command `test_regex`: command test_regex missing required key flags"},
      {"arguments not an object", "engine_available_for_flavor", R"([1,2])",
       "invalid args `flavor` for command `engine_available_for_flavor`: command engine_available_for_flavor missing required key flavor"},
  };
  for (const Case& c : cases) {
    Reply r = call(c.command, c.args);
    EXPECT_FALSE(r.ok) << c.name;
    // The error is a plain JSON string and is compared whole, so a change of a single character in
    // the wording fails here.
    EXPECT_EQ(r.value, Json(c.message)) << c.name;
  }
}

TEST(Dispatcher, EngineAvailability) {
  struct Case {
    const char* flavor;
    // False is also the answer for the empty name and for c#, both of which from_flavor sends to
    // the in-process engine.
    bool available;
  } cases[] = {
      {"rust", true},     {"javascript", false}, {"typescript", false}, {"Java", true},
      {"postgres", true}, {"c#", false},         {"", false},
  };
  for (const Case& c : cases) {
    Reply r = call("engine_available_for_flavor", Json{{"flavor", c.flavor}}.dump());
    EXPECT_TRUE(r.ok) << c.flavor;
    EXPECT_EQ(r.value, Json(c.available)) << c.flavor;
  }
  // A flavor nobody knows is an ordinary answer of false, not an argument error.
  Reply unknown = call("engine_enabled_for_flavor", R"({"flavor":"cobol"})");
  EXPECT_TRUE(unknown.ok);
  EXPECT_EQ(unknown.value, Json(false));
}

TEST(Dispatcher, ExtraKeysAreIgnored) {
  // The expected false holds only while no editor is connected to the bridge in this process.
  Reply r = call("vscode_connected", R"({"unused":1})");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, Json(false));
}

TEST(Dispatcher, InputLimitComesFirst) {
  // One byte over the limit of 10000000. The flavor names an external engine, yet the reply must
  // be the size error and nothing about that engine.
  Json args = {{"pattern", "a"}, {"text", std::string(10'000'001, 'a')}, {"flags", ""},
               {"flavor", "go"}};
  Reply r = call("test_regex", args.dump());
  EXPECT_FALSE(r.ok);
  // This error is an object rather than a string; comparing its dump fixes the key order as well.
  EXPECT_EQ(r.value.dump(), R"({"got_bytes":10000001,"kind":"InputTooLarge","limit_bytes":10000000})");
}

TEST(Dispatcher, TextTakenFromTheArgumentsArrivesWhole) {
  // Non-ASCII before the match and a match at the very end: a text cut or
  // left empty by the move would show in the index or the match.
  std::string text = "é\n" + std::string(1'000'000, 'x') + "needle";
  // The flavor key is left out, which is allowed because it is optional.
  Reply r = call("test_regex", Json{{"pattern", "needle$"}, {"text", text}, {"flags", "g"}}.dump());
  ASSERT_TRUE(r.ok) << r.value.dump();
  // Must stop the test on failure, because the lines below index the first match.
  ASSERT_EQ(r.value.size(), 1u);
  EXPECT_EQ(r.value[0]["match"], "needle");
  // The index counts UTF-8 bytes: é takes 2, the newline 1 and the filler 1000000, so the match
  // starts at 1000003. Counting characters would give 1000002.
  EXPECT_EQ(r.value[0]["index"], text.size() - 6);
}

// The page's reply text as it was written before it was written directly:
// through a tree holding "ok" and the value.
std::string reply_text_through_a_tree(const Reply& r) {
  Json out = Json::object();
  out["ok"] = r.ok;
  out[r.ok ? "value" : "error"] = r.value;
  // Compact output with non-ASCII text left unescaped. The replace handler turns invalid UTF-8
  // into U+FFFD, where the default handler would throw.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

TEST(Dispatcher, ReplyTextIsTheTextThePageAlwaysGot) {
  // The raw string needs the delimiter j because the pattern's closing parenthesis is followed by
  // a quote, which would end a plain raw string. The match uses the group w while the group z
  // takes no part.
  Reply matched = call("test_regex", R"j({"pattern":"(?<w>é+)|(z)","text":"aéé\u0001\"b","flags":"g"})j");
  ASSERT_TRUE(matched.ok) << matched.value.dump();
  Reply refused = call("test_regex", R"({"pattern":"(","text":"","flags":""})");
  ASSERT_FALSE(refused.ok);
  // Two real replies, then values chosen for the serialiser's edges: null, control characters,
  // broken UTF-8, the largest unsigned and smallest signed 64-bit integers, a float with a whole
  // value, nested empty containers and a very long string.
  const Reply cases[] = {
      matched,
      refused,
      {true, Json()},
      {true, Json(false)},
      {false, Json("Command x not found")},
      {true, Json("tab\t \x01 \x1f quote\" backslash\\ slash/ é 𝄞 \u2028")},
      {false, Json(std::string("bad UTF-8 \xff\xc3 from an engine"))},
      {true, Json{{"big", 18446744073709551615ull}, {"neg", -9223372036854775807ll - 1},
                  {"float", 0.1}, {"exp", 1e300}, {"int_float", 2.0}}},
      {true, Json::parse(R"({"z":[],"a":{},"m":[{"k":null}],"é":"\u00e9"})")},
      {true, Json(std::string(3'000'000, 'q'))},
  };
  for (const Reply& r : cases) {
    const std::string expected = reply_text_through_a_tree(r);
    // The failure message is cut to 200 bytes, as one case is about three million long.
    EXPECT_EQ(reply_text(r), expected) << expected.substr(0, 200);
  }
}

TEST(Dispatcher, MenuStringsNeedTheWindow) {
  Reply r = call("set_menu_strings", R"({"strings":{}})");
  EXPECT_FALSE(r.ok);
  // Only the kind of the error value is checked, so its wording may change freely.
  EXPECT_TRUE(r.value.is_string());
}

// Names match without regard to case, but aliases are separate entries: csharp selects CSharp,
// while C# is unknown and falls back to in-process backtracking.
TEST(EngineFlavorTable, FromFlavor) {
  struct Case {
    const char* name;
    EngineFlavor kind;
  } cases[] = {
      {"Java", EngineFlavor::Java},          {"KOTLIN", EngineFlavor::Java},
      {"Scala", EngineFlavor::Java},         {"clojure", EngineFlavor::Java},
      {"ruby", EngineFlavor::Ruby},          {"csharp", EngineFlavor::CSharp},
      {"C#", EngineFlavor::InProcessBacktracking},
      {"postgres", EngineFlavor::Postgres},  {"postgresql", EngineFlavor::Postgres},
      {"re2", EngineFlavor::Rust},           {"shell", EngineFlavor::Shell},
      {"TypeScript", EngineFlavor::InProcessBacktracking},
      {"", EngineFlavor::InProcessBacktracking},
      {"R", EngineFlavor::R},
  };
  for (const Case& c : cases) EXPECT_EQ(from_flavor(c.name), c.kind) << c.name;
}

TEST(EngineFlavorTable, DiagnosticShowsTheLowerCasedName) {
  // Capture has to begin before the calls, since from_flavor writes its diagnostic while it looks
  // the name up.
  testing::internal::CaptureStderr();
  from_flavor("C#");
  // Produces no line: the expected text holds only those for c# and the empty name.
  from_flavor("javascript");
  from_flavor("");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "EngineFlavor::from_flavor: unrecognized flavor c#; falling back to in-process engine\n"
            "EngineFlavor::from_flavor: unrecognized flavor ; falling back to in-process engine\n");
}

TEST(EngineFlavorTable, LabelsAndUnicodeLowering) {
  EXPECT_EQ(engine_label(EngineFlavor::Backtracking), "backtrack");
  EXPECT_EQ(engine_label(EngineFlavor::R), "r");
  // An in-process kind has an empty label.
  EXPECT_EQ(engine_label(EngineFlavor::InProcessPcre2), "");
  // The capital É lies outside ASCII, so a bytewise ASCII lowering would leave it unchanged.
  EXPECT_EQ(unicode_lower("ÉCOLE"), "école");
}

}  // namespace
}  // namespace tb
