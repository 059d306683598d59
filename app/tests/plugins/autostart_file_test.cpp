/*
 * Checks the desktop entry that starts the program at login: writing and removing it, reading back
 * whether it counts as enabled, and quoting the path in its Exec line.
 */
#include "desktop/plugins/autostart_file.h"

#include <gtest/gtest.h>

#include "desktop/plugins/support.h"
#include "fake_host.h"

namespace tb::desktop {
namespace {

TEST(Autostart, EnableWritesAnEntryAndDisableRemovesIt) {
  testing::TempDir dir;
  Autostart entry(dir.path() / "autostart", "com.tavelbrook.app.desktop", "TavelBrook", "/opt/Tavel Brook/tavelbrook");
  EXPECT_FALSE(entry.is_enabled());
  // The result is true only on failure, so ASSERT_FALSE means the entry was written.
  ASSERT_FALSE(entry.enable());
  EXPECT_TRUE(entry.is_enabled());
  auto text = read_file(entry.file());
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("[Desktop Entry]\nType=Application\n"), std::string::npos);
  EXPECT_NE(text->find("Exec=\"/opt/Tavel Brook/tavelbrook\"\n"), std::string::npos);
  EXPECT_NE(text->find("Name=TavelBrook\n"), std::string::npos);
  ASSERT_FALSE(entry.enable());  // twice is fine
  ASSERT_FALSE(entry.disable());
  EXPECT_FALSE(entry.is_enabled());
  ASSERT_FALSE(entry.disable());  // already gone is fine
}

TEST(Autostart, EntrySwitchedOffBySessionCountsAsDisabled) {
  testing::TempDir dir;
  Autostart entry(dir.path(), "x.desktop", "TavelBrook", "/usr/bin/tavelbrook");
  ASSERT_FALSE(write_file_atomically(entry.file(), "[Desktop Entry]\nType=Application\nHidden=true\n"));
  EXPECT_FALSE(entry.is_enabled());
}

// The expected texts are raw strings, so backslashes count as shown: a quote or dollar sign gets
// two in front, a backslash becomes four, and a percent sign is doubled. A newline gives no value,
// since the rest would start a new line in the entry.
TEST(Autostart, ExecQuoting) {
  struct Case {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/usr/bin/tavelbrook", R"("/usr/bin/tavelbrook")"},
      {"/opt/a b/t", R"("/opt/a b/t")"},
      {"/opt/100%/t", R"("/opt/100%%/t")"},
      {"/opt/$HOME/t", R"("/opt/\\$HOME/t")"},
      {"/opt/a\"b/t", R"("/opt/a\\"b/t")"},
      {"/opt/a\\b/t", R"("/opt/a\\\\b/t")"},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop_exec_quote(c.path), c.exec) << c.path;
  EXPECT_FALSE(desktop_exec_quote("/opt/a\nExec=evil"));
}

}  // namespace
}  // namespace tb::desktop
