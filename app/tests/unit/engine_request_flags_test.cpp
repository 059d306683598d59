// The interface's flag letters as each engine program is sent them.
#include <gtest/gtest.h>

#include "engines/engine_flavor.h"

namespace tb {
namespace {

TEST(EngineRequestFlags, TranslatesOnlyWhereTheEngineSpellsItOtherwise) {
  struct Case {
    EngineFlavor kind;
    std::string pattern, flags;
    std::string sent_pattern, sent_flags;
  } cases[] = {
      // MySQL: dot-all is s; Unix lines is ICU's inline d; of c and i the later wins.
      {EngineFlavor::Mysql, "a.b", "n", "a.b", "s"},
      {EngineFlavor::Mysql, "a.b", "imu", "(?d)a.b", "im"},
      {EngineFlavor::Mysql, "A", "ic", "A", ""},
      {EngineFlavor::Mysql, "A", "ci", "A", "i"},
      {EngineFlavor::Mysql, "A", "c", "A", ""},
      // R: i stays a letter, the rest go inline once each, after the
      // pattern's start-of-pattern items.
      {EngineFlavor::R, "^b", "im", "(?m)^b", "i"},
      {EngineFlavor::R, "a b", "xsmx", "(?xsm)a b", ""},
      {EngineFlavor::R, "(*CRLF)(*LIMIT_MATCH=9)^b", "m", "(*CRLF)(*LIMIT_MATCH=9)(?m)^b", ""},
      {EngineFlavor::R, "(*bad)^b", "m", "(?m)(*bad)^b", ""},
      {EngineFlavor::R, "a", "i", "a", "i"},
      // Engines that read the interface's letters get them unchanged.
      {EngineFlavor::Ruby, "a.b", "mx", "a.b", "mx"},
      {EngineFlavor::Postgres, "^b", "nx", "^b", "nx"},
      {EngineFlavor::Go, "a+", "iU", "a+", "iU"},
      {EngineFlavor::Elixir, "a", "imsux", "a", "imsux"},
  };
  for (const Case& c : cases) {
    const EngineRequestFlags sent = engine_request_flags(c.kind, c.pattern, c.flags);
    EXPECT_EQ(sent.pattern, c.sent_pattern) << engine_label(c.kind) << " " << c.flags;
    EXPECT_EQ(sent.flags, c.sent_flags) << engine_label(c.kind) << " " << c.flags;
  }
}

}  // namespace
}  // namespace tb
