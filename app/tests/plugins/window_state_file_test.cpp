/*
 * Checks how a window's size, position and maximized flag are kept in one JSON file in the data
 * folder, with an entry for each window label. Saving replaces the entry of its own label and
 * keeps the others. Loading gives nothing when the file or its values cannot be used.
 */
#include "desktop/plugins/window_state_file.h"

#include <gtest/gtest.h>

#include "desktop/plugins/support.h"
#include "fake_host.h"

namespace tb::desktop {
namespace {

TEST(WindowStateFile, RoundTripKeepsOtherLabels) {
  testing::TempDir dir;
  WindowState main{1300, 900, 40, 30, false};
  // An empty x and y mean that no position is known, and must come back empty rather than as 0.
  ASSERT_FALSE(save_window_state(dir.path(), "other", WindowState{500, 400, {}, {}, true}));
  // Saved second, so main has to be merged into a file that already holds other.
  ASSERT_FALSE(save_window_state(dir.path(), "main", main));
  EXPECT_EQ(load_window_state(dir.path(), "main"), main);
  auto other = load_window_state(dir.path(), "other");
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->maximized);
  EXPECT_FALSE(other->x);
  EXPECT_EQ(Json::parse(*read_file(dir.path() / kWindowStateFile))["main"],
            Json::parse(R"({"width":1300,"height":900,"x":40,"y":30,"maximized":false})"));
}

TEST(WindowStateFile, RefusesValuesThatCannotBeAWindow) {
  struct Case {
    const char* json;
    bool valid;
  } cases[] = {
      {R"({"width":800,"height":600})", true},
      {R"({"width":800,"height":600,"x":-1600,"y":0,"maximized":true})", true},
      {R"({"width":0,"height":600})", false},
      {R"({"width":-5,"height":600})", false},
      {R"({"width":99999999,"height":600})", false},
      {R"({"width":"800","height":600})", false},
      {R"({"height":600})", false},
      {R"([800,600])", false},
  };
  // A negative x such as -1600 is valid, as a monitor to the left of the main one has such
  // positions. A width of 0, -5 or 99999999 is not, nor is a number given as a string.
  for (const auto& c : cases) EXPECT_EQ(WindowState::from_json(Json::parse(c.json)).has_value(), c.valid) << c.json;
  // A half-given position is dropped rather than half-applied.
  auto s = WindowState::from_json(Json::parse(R"({"width":800,"height":600,"x":10})"));
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->x);
}

TEST(WindowStateFile, MissingOrBrokenFileGivesNothing) {
  testing::TempDir dir;
  EXPECT_FALSE(load_window_state(dir.path(), "main"));
  ASSERT_FALSE(write_file_atomically(dir.path() / kWindowStateFile, "garbage"));
  EXPECT_FALSE(load_window_state(dir.path(), "main"));
  // Saving over a broken file starts it afresh.
  ASSERT_FALSE(save_window_state(dir.path(), "main", WindowState{1000, 700, {}, {}, false}));
  EXPECT_TRUE(load_window_state(dir.path(), "main"));
}

}  // namespace
}  // namespace tb::desktop
