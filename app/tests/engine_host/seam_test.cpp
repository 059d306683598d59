// The host as the core calls it, with the real Go engine beside the test
// binary, and a stand-in under the shell kind's program name.
#include <gtest/gtest.h>

#include "engine_host/engine_host.h"

namespace tb {
namespace {

// Fills the fields that stay the same for most Go requests: empty flags and flavor "go". Without a
// fourth argument the replacement is absent, not empty.
SidecarRequest go_request(std::string op, std::string pattern, std::string text,
                          std::optional<std::string> replacement = std::nullopt) {
  return {std::move(op), std::move(pattern), "", std::move(text), std::move(replacement), "go"};
}

TEST(EngineHostSeam, GoFlavourTestIsAnsweredByTheGoEngine) {
  ASSERT_TRUE(sidecar_available(EngineFlavor::Go));
  auto out = sidecar_test(EngineFlavor::Go, go_request("test", "a", "banana"));
  ASSERT_TRUE(out.ok()) << out.error().message;
  // Indexes count from zero, so the a's of "banana" are at 1, 3 and 5.
  const std::vector<MatchResult> want = {{"a", 1, {}, {}, "authentic-go"},
                                         {"a", 3, {}, {}, "authentic-go"},
                                         {"a", 5, {}, {}, "authentic-go"}};
  EXPECT_EQ(out.value(), want);
  EXPECT_EQ(dump_json(to_json(out.value())),
            R"([{"match":"a","index":1,"groups":{},"captures":[],"engine_note":"authentic-go"},)"
            R"({"match":"a","index":3,"groups":{},"captures":[],"engine_note":"authentic-go"},)"
            R"({"match":"a","index":5,"groups":{},"captures":[],"engine_note":"authentic-go"}])");

  // Byte offsets, named groups and a group that took no part.
  out = sidecar_test(EngineFlavor::Go, go_request("test", "(?P<d>1)(x)?", "é1"));
  // The index is 2 because é takes two bytes in UTF-8. The group (x)? took no part, so it holds
  // its place in the captures as nullopt; only the named group d appears among the groups.
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out.value(),
            (std::vector<MatchResult>{{"1", 2, {{"d", "1"}}, {"1", std::nullopt}, "authentic-go"}}));
}

TEST(EngineHostSeam, GoFlavourReplaceAndErrors) {
  auto out = sidecar_replace(EngineFlavor::Go, go_request("replace", "(a)", "xa", "[$1]"));
  ASSERT_TRUE(out.ok()) << out.error().message;
  EXPECT_EQ(out.value(), (ReplaceResult{"x[a]", 0, {}}));
  // Taken before the two failing calls, so that the last check can tell a surviving process from a
  // restarted one.
  const auto running = sidecar_running_pid(EngineFlavor::Go);
  ASSERT_TRUE(running.has_value());

  // The flag i comes back in the error text as the prefix (?i), ahead of the pattern "(" that
  // fails to compile.
  auto bad = sidecar_test(EngineFlavor::Go, {"test", "(", "i", "", std::nullopt, "go"});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), regex_error_invalid_pattern(
                             "compile: error parsing regexp: missing closing ): `(?i)(`"));

  // The op travels as given, even through sidecar_test, so it is the engine that refuses
  // "validate". Its error reply surfaces as an invalid pattern, like the compile error above.
  auto unknown = sidecar_test(EngineFlavor::Go, go_request("validate", "a", "a"));
  EXPECT_EQ(unknown.error(), regex_error_invalid_pattern("unknown op: validate"));
  EXPECT_EQ(sidecar_running_pid(EngineFlavor::Go), running) << "error replies keep the process";
}

TEST(EngineHostSeam, GoEngineTakesALongLineAndKeepsTheMatchLimit) {
  // A request line over the Go scanner's old 10 MiB limit is read whole; its
  // ten million matches stop at the match limit, and the process stays.
  auto out = sidecar_test(EngineFlavor::Go, go_request("test", "a", std::string(10485760, 'a')));
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), regex_error_safety_limit("Match"));
  const auto pid = sidecar_running_pid(EngineFlavor::Go);
  ASSERT_TRUE(pid.has_value());
  // A short request after the refused one shows that the replies are still in step: exactly one
  // match, with nothing left over from the long text.
  auto again = sidecar_test(EngineFlavor::Go, go_request("test", "a", "a"));
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ(again.value().size(), 1u);
  EXPECT_EQ(sidecar_running_pid(EngineFlavor::Go), pid);
}

TEST(EngineHostSeam, WrongVariantIsOtherAndKeepsTheProcess) {
  auto t = sidecar_test(EngineFlavor::Shell, {"test", "wrongvariant", "", "", std::nullopt, "shell"});
  EXPECT_EQ(t.error(), regex_error_other("sidecar returned ok_replace for a test_regex call"));
  const auto pid = sidecar_running_pid(EngineFlavor::Shell);
  ASSERT_TRUE(pid.has_value());
  auto r = sidecar_replace(EngineFlavor::Shell, {"replace", "wrongvariant", "", "", "", "shell"});
  EXPECT_EQ(r.error(), regex_error_other("sidecar returned ok (matches) for a replace_regex call"));
  EXPECT_EQ(sidecar_running_pid(EngineFlavor::Shell), pid);

  auto ok = sidecar_replace(EngineFlavor::Shell, {"replace", "echo", "", "abc", "x", "shell"});
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value(), (ReplaceResult{"abc", 1, {{0, 1, "x"}}}));
}

TEST(EngineHostSeam, CrashReportsTheKindsLabelAndRestarts) {
  auto crash = sidecar_test(EngineFlavor::Shell, {"test", "crash", "", "", std::nullopt, "shell"});
  ASSERT_FALSE(crash.ok());
  EXPECT_EQ(crash.error(),
            regex_error_sidecar("shell", "reader thread disconnected: process died?; sidecar stderr "
                                         "tail:\nstand-in crashing"));
  EXPECT_FALSE(sidecar_running_pid(EngineFlavor::Shell).has_value());
  auto again = sidecar_test(EngineFlavor::Shell, {"test", "echo", "", "x", std::nullopt, "shell"});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value().at(0).engine_note, "authentic-shell");
}

TEST(EngineHostSeam, InProcessKindsHaveNoEngineProgram) {
  auto out = sidecar_test(EngineFlavor::InProcessPcre2, {"test", "a", "", "a", std::nullopt, "x"});
  ASSERT_FALSE(out.ok());
  // Only the kind of the error is compared, so its wording may change without breaking this test.
  EXPECT_EQ(out.error().kind, RegexError::Kind::Other);
}

}  // namespace
}  // namespace tb
