#include "main/dispatcher.h"

#include <gtest/gtest.h>

#include <string>

#include "engines/engine_flavor.h"

namespace tb {
namespace {

Reply call(const std::string& name, const std::string& args) {
  std::optional<Reply> r = invoke_blocking(InvokeCall{name, Json::parse(args), nullptr});
  EXPECT_TRUE(r.has_value()) << name;
  return r.value_or(Reply{});
}

TEST(Dispatcher, UnknownCommandIsNotRecognised) {
  EXPECT_FALSE(invoke_blocking(InvokeCall{"no_such_cmd", Json::object(), nullptr}).has_value());
  EXPECT_EQ(command_not_found("no_such_cmd"), "Command no_such_cmd not found");
}

TEST(Dispatcher, ArgumentErrors) {
  struct Case {
    const char* name;
    const char* command;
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
      {"arguments not an object", "engine_available_for_flavor", R"([1,2])",
       "invalid args `flavor` for command `engine_available_for_flavor`: command engine_available_for_flavor missing required key flavor"},
  };
  for (const Case& c : cases) {
    Reply r = call(c.command, c.args);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.value, Json(c.message)) << c.name;
  }
}

TEST(Dispatcher, EngineAvailability) {
  struct Case {
    const char* flavor;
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
  Reply unknown = call("engine_enabled_for_flavor", R"({"flavor":"cobol"})");
  EXPECT_TRUE(unknown.ok);
  EXPECT_EQ(unknown.value, Json(false));
}

TEST(Dispatcher, ExtraKeysAreIgnored) {
  Reply r = call("vscode_connected", R"({"unused":1})");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, Json(false));
}

TEST(Dispatcher, InputLimitComesFirst) {
  Json args = {{"pattern", "a"}, {"text", std::string(10'000'001, 'a')}, {"flags", ""},
               {"flavor", "go"}};
  Reply r = call("test_regex", args.dump());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value.dump(), R"({"got_bytes":10000001,"kind":"InputTooLarge","limit_bytes":10000000})");
}

TEST(Dispatcher, MenuStringsNeedTheWindow) {
  Reply r = call("set_menu_strings", R"({"strings":{}})");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.value.is_string());
}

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
  testing::internal::CaptureStderr();
  from_flavor("C#");
  from_flavor("javascript");
  from_flavor("");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "EngineFlavor::from_flavor: unrecognized flavor c#; falling back to in-process engine\n"
            "EngineFlavor::from_flavor: unrecognized flavor ; falling back to in-process engine\n");
}

TEST(EngineFlavorTable, LabelsAndUnicodeLowering) {
  EXPECT_EQ(engine_label(EngineFlavor::Backtracking), "backtrack");
  EXPECT_EQ(engine_label(EngineFlavor::R), "r");
  EXPECT_EQ(engine_label(EngineFlavor::InProcessPcre2), "");
  EXPECT_EQ(unicode_lower("ÉCOLE"), "école");
}

}  // namespace
}  // namespace tb
