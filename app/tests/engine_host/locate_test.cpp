#include "engine_host/locate.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine_host/engine_host.h"
#include "test_support.h"

namespace tb {
namespace {

TEST(EngineLocation, NamesOfEveryKind) {
  struct Row {
    EngineFlavor kind;
    const char* program;
    const char* variable;
  };
  const Row rows[] = {
      {EngineFlavor::Java, "tavelbrook-java-engine", "TAVELBROOK_JAVA_BIN"},
      {EngineFlavor::CSharp, "tavelbrook-csharp-engine", "TAVELBROOK_CSHARP_BIN"},
      {EngineFlavor::Go, "tavelbrook-go-engine", "TAVELBROOK_GO_BIN"},
      {EngineFlavor::Backtracking, "tavelbrook-backtrack-engine", "TAVELBROOK_BACKTRACK_BIN"},
      {EngineFlavor::Postgres, "tavelbrook-postgres-engine", "TAVELBROOK_POSTGRES_BIN"},
      {EngineFlavor::R, "tavelbrook-r-engine", "TAVELBROOK_R_BIN"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(engine_program_name(r.kind), r.program);
    EXPECT_EQ(engine_override_variable(r.kind), r.variable);
  }
  EXPECT_EQ(engine_start_arguments(EngineFlavor::Java),
            std::vector<std::string>{"-XX:-EnableSignalHandling"});
  EXPECT_TRUE(engine_start_arguments(EngineFlavor::Go).empty());
}

TEST(EngineLocation, BesideTheExecutable) {
  const std::string dir = testing::test_binary_dir();
  auto go = locate_binary(EngineFlavor::Go);
  ASSERT_TRUE(go.ok()) << go.error();
  EXPECT_EQ(go.value(), dir + "/tavelbrook-go-engine");

  auto rust = locate_binary(EngineFlavor::Rust);
  ASSERT_FALSE(rust.ok());
  EXPECT_EQ(rust.error(),
            "tavelbrook-rust-engine not found next to the app executable; app bundle may be corrupt");
}

TEST(EngineLocation, PathListSkipsEmptyAndRelativeEntries) {
  const std::string dir = testing::test_binary_dir();
  // "." and "" would both find the program when the working directory is the
  // test folder (ctest runs the tests there); they must not count.
  auto found = find_in_path_list(":.:tests/engine_host::" + dir + "/", "tavelbrook-go-engine");
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found.value(), dir + "/tavelbrook-go-engine");

  auto relative_only = find_in_path_list(":.:" + std::string("./"), "tavelbrook-go-engine");
  ASSERT_FALSE(relative_only.ok());
  EXPECT_EQ(relative_only.error(),
            "tavelbrook-go-engine not found next to the app executable; app bundle may be corrupt");
  EXPECT_FALSE(find_in_path_list("", "tavelbrook-go-engine").ok());
}

// Each kind is tested once per run here, since the answer is cached.
TEST(EngineAvailability, OverrideVariableAndExecutableFolder) {
  EXPECT_TRUE(sidecar_available(EngineFlavor::Go));       // beside the test binary
  EXPECT_FALSE(sidecar_available(EngineFlavor::Rust));    // nowhere

  // An override naming nothing hides a program that is present.
  ::setenv("TAVELBROOK_SHELL_BIN", "/nonexistent/tavelbrook-shell-engine", 1);
  EXPECT_FALSE(sidecar_available(EngineFlavor::Shell));
  // An override naming an existing path makes an absent program available.
  ::setenv("TAVELBROOK_PERL_BIN", "/bin/sh", 1);
  EXPECT_TRUE(sidecar_available(EngineFlavor::Perl));
  // An empty override is "not available".
  ::setenv("TAVELBROOK_MYSQL_BIN", "", 1);
  EXPECT_FALSE(sidecar_available(EngineFlavor::Mysql));
  // The answer lasts for the run.
  ::unsetenv("TAVELBROOK_SHELL_BIN");
  ::unsetenv("TAVELBROOK_PERL_BIN");
  EXPECT_FALSE(sidecar_available(EngineFlavor::Shell));
  EXPECT_TRUE(sidecar_available(EngineFlavor::Perl));
}

TEST(EngineAvailability, OverrideMakesKindAvailableButStartStillLooksBesideTheExecutable) {
  ::setenv("TAVELBROOK_PCRE2_BIN", "/bin/sh", 1);
  ASSERT_TRUE(sidecar_available(EngineFlavor::Pcre2));
  auto out = sidecar_test(EngineFlavor::Pcre2, {"test", "a", "", "a", std::nullopt, "pcre2"});
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(),
            regex_error_sidecar("pcre2", "tavelbrook-pcre2-engine not found next to the app "
                                         "executable; app bundle may be corrupt"));
}

}  // namespace
}  // namespace tb
