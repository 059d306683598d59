// The plug-ins through their command surface, with a stand-in host and no
// window.
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/plugins/plugins.h"
#include "desktop/plugins/support.h"
#include "fake_host.h"

namespace tb::desktop {
namespace {

using testing::call;

// The groups are compared as a list, so order counts as well as presence. A new plug-in needs its
// place here and a grant for its group in the built-in configuration.
TEST(Plugins, RegisteredInOrderAndEveryGroupIsGranted) {
  testing::TempDir dir;
  testing::FakeHost host(dir.path());
  auto plugins = create_plugins(host);
  std::vector<std::string> groups;
  for (const auto& p : plugins) groups.push_back(p->group());
  EXPECT_EQ(groups, (std::vector<std::string>{"dialog", "window-state", "store", "notification", "autostart",
                                              "global-shortcut", "deep-link", "http", "updater", "shell",
                                              "window"}));
  for (const auto& g : groups) {
    bool granted = false;
    for (const auto& grant : host.configuration().grants) granted |= grant.group == g;
    EXPECT_TRUE(granted) << g;
  }
}

TEST(Plugins, ShellOpensOnlyLinksInTheLinkScope) {
  testing::TempDir dir;
  testing::FakeHost host(dir.path());
  auto shell = make_shell_plugin(host);
  // The last link is an ordinary https one on a well-known host: it is refused all the same, so a
  // familiar host is not enough.
  for (const char* url : {"https://example.com/", "file:///etc/passwd", "javascript:alert(1)",
                          "https://github.com/someone/else"}) {
    Reply r = call(*shell, "open", Json{{"url", url}});
    EXPECT_FALSE(r.ok) << url;
    EXPECT_NE(r.value.get<std::string>().find("not allowed"), std::string::npos) << url;
  }
  EXPECT_FALSE(call(*shell, "execute", Json{{"url", "https://tavelbrook.app/"}}).ok);
}

TEST(Plugins, DeepLinksBeforeThePageAsksAreStartLinksLaterOnesAreEvents) {
  testing::TempDir dir;
  testing::FakeHost host(dir.path());
  auto links = make_deep_link_plugin(host);
  // Links with other schemes and plain paths are dropped. The scheme matches in any letter case
  // and without slashes, and the link is kept as written. Both batches wait, in order, for the
  // first get_current.
  links->urls_opened({"tavelbrook://open?pattern=a%2Bb", "https://example.com/", "/home/u/file.txt"});
  links->urls_opened({"TavelBrook:add?pattern=x"});
  Reply r = call(*links, "get_current");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value, Json::parse(R"(["tavelbrook://open?pattern=a%2Bb","TavelBrook:add?pattern=x"])"));
  EXPECT_TRUE(host.events.empty());
  // Having been asked once, the plug-in now sends links as events. "tavelbrookx" only begins like
  // the scheme and is dropped, so one link remains in the event.
  links->urls_opened({"tavelbrook://theme?url=https%3A%2F%2Fx", "tavelbrookx://no"});
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0].first, "deep-link");
  EXPECT_EQ(host.events[0].second, Json::parse(R"(["tavelbrook://theme?url=https%3A%2F%2Fx"])"));
  // A batch with no accepted link sends no event, not an empty one.
  links->urls_opened({"https://only.other/"});
  EXPECT_EQ(host.events.size(), 1u);
}

TEST(Plugins, DeepLinkGetCurrentIsNullWithoutStartLinks) {
  testing::TempDir dir;
  testing::FakeHost host(dir.path());
  auto links = make_deep_link_plugin(host);
  // The page gets null here, not an empty array.
  EXPECT_EQ(call(*links, "get_current").value, nullptr);
}

TEST(Plugins, AutostartThroughItsCommands) {
  testing::TempDir dir;
  // Points the plug-in at the temporary folder, so the test leaves the user's real autostart
  // entries alone. The variable holds for the whole process, hence the unsetenv at the end.
  setenv("XDG_CONFIG_HOME", (dir.path() / "cfg").c_str(), 1);
  testing::FakeHost host(dir.path());
  auto autostart = make_autostart_plugin(host);
  EXPECT_EQ(call(*autostart, "is_enabled").value, false);
  EXPECT_TRUE(call(*autostart, "enable").ok);
  EXPECT_EQ(call(*autostart, "is_enabled").value, true);
  auto text = read_file(dir.path() / "cfg" / "autostart" / "com.tavelbrook.app.desktop");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Exec=\"" + own_executable() + "\""), std::string::npos);
  EXPECT_TRUE(call(*autostart, "disable").ok);
  EXPECT_EQ(call(*autostart, "is_enabled").value, false);
  unsetenv("XDG_CONFIG_HOME");
}

TEST(Plugins, StoreWritesIntoTheDataFolder) {
  testing::TempDir dir;
  testing::FakeHost host(dir.path());
  auto store = make_store_plugin(host);
  EXPECT_TRUE(call(*store, "set", Json{{"file", "settings.json"}, {"key", "tb-theme"}, {"value", "dark"}}).ok);
  store->window_closing(nullptr);  // unsaved changes are written when the window closes
  auto text = read_file(host.data_dir() / "settings.json");
  ASSERT_TRUE(text);
  EXPECT_EQ(Json::parse(*text), Json::parse(R"({"tb-theme":"dark"})"));
  // A file name that climbs out of the data folder is refused, even for reading.
  EXPECT_FALSE(call(*store, "get", Json{{"file", "../config/x.json"}, {"key", "k"}}).ok);
}

// Both commands work on the offer found by an earlier check. Without one they fail and leave no
// updates folder behind.
TEST(Plugins, UpdaterWithoutACheckHasNothingToInstall) {
  testing::TempDir dir;
  testing::FakeHost host(dir.path());
  auto updater = make_updater_plugin(host);
  Reply r = call(*updater, "install");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(call(*updater, "download").ok);
  EXPECT_FALSE(std::filesystem::exists(host.data_dir() / "updates"));
}

}  // namespace
}  // namespace tb::desktop
