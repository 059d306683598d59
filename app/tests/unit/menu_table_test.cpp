/*
 * Checks the static menu table: titles, entry order, ids, label keys and accelerators. The tests
 * walk menu_layout() and resolve its keys through default_menu_label(), so the table and the
 * English labels are checked against each other. describe() flattens one menu into a line of text
 * for the layout test, and the last two tests feed menu_label() and gtk_accelerator() fixed
 * inputs.
 */
#include "menu/menu_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tb::menu {
namespace {

using Kind = MenuEntry::Kind;

TEST(MenuTable, SixMenusInBarOrderWithEnglishTitles) {
  const char* titles[] = {"TavelBrook", "File", "Edit", "View", "Window", "Help"};
  // Stops the test here on a wrong size, because the loop below indexes the six menus directly.
  ASSERT_EQ(menu_layout().size(), 6u);
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(default_menu_label(menu_layout()[i].title_key), titles[i]) << i;
}

TEST(MenuTable, FortyTwoKeysEachWithAnEnglishLabelAndEveryItemKeyKnown) {
  std::set<std::string_view> keys;
  for (std::string_view k : menu_label_keys()) {
    EXPECT_FALSE(default_menu_label(k).empty()) << k;
    // The set drops repeats, so a key listed twice does not count towards the 42 below.
    keys.insert(k);
  }
  EXPECT_EQ(keys.size(), 42u);
  std::set<std::string_view> ids;
  std::size_t items = 0;
  for (const MenuSpec& m : menu_layout()) {
    for (const MenuEntry& e : m.entries) {
      if (e.kind != Kind::Item) continue;
      ++items;
      EXPECT_TRUE(keys.count(e.label_key)) << e.label_key;
      // insert().second is false when the id is already in the set, and the set spans all menus,
      // so an id may not recur in another menu either.
      EXPECT_TRUE(ids.insert(e.id).second) << "duplicate id " << e.id;
      if (!e.accelerator.empty()) EXPECT_TRUE(gtk_accelerator(e.accelerator)) << e.accelerator;
    }
  }
  // The layout test spells out the same ids, per menu 2, 6, 4, 18, 0 and 6, so adding an item
  // means changing both tests.
  EXPECT_EQ(items, 36u);
  EXPECT_EQ(default_menu_label("menu.nope"), "");
}

// Each menu written as a line: ids of program items, "|" for separators and
// the standard items by name, so a misplaced entry shows in the diff.
std::string describe(const MenuSpec& m) {
  // Indexed by the numeric value of e.standard, so the order here must follow that enum; an
  // enumerator inserted in the middle would shift the names after it.
  static const char* names[] = {"Undo",  "Redo", "Cut",         "Copy",     "Paste",     "SelectAll",
                                "Quit",  "CloseWindow", "Minimize", "Zoom", "FullScreen"};
  std::string out;
  for (const MenuEntry& e : m.entries) {
    if (!out.empty()) out += ' ';
    switch (e.kind) {
      case Kind::Separator: out += '|'; break;
      case Kind::Standard: out += names[static_cast<int>(e.standard)]; break;
      case Kind::Item:
        out += e.id;
        if (!e.accelerator.empty()) out += "[" + std::string(e.accelerator) + "]";
        break;
    }
  }
  return out;
}

TEST(MenuTable, LayoutAcceleratorsAndSeparators) {
  // Adjacent literals join into one string per menu, so the space at the end of a continued piece
  // is part of the expected text.
  const char* expected[] = {
      "about | settings[CmdOrCtrl+,] | Quit",
      "new_pattern[CmdOrCtrl+N] | grep_files[CmdOrCtrl+Shift+F] | import_patterns export_patterns | "
      "export_png[CmdOrCtrl+E] export_svg[CmdOrCtrl+Shift+E] | CloseWindow",
      "Undo Redo | Cut Copy Paste SelectAll | copy_regex[CmdOrCtrl+Shift+C] copy_deep_link | "
      "find[CmdOrCtrl+F] focus_input[CmdOrCtrl+K]",
      "panel_ai[CmdOrCtrl+1] panel_inspector[CmdOrCtrl+2] panel_breakdown[CmdOrCtrl+3] "
      "panel_test[CmdOrCtrl+4] panel_code[CmdOrCtrl+5] panel_library[CmdOrCtrl+6] "
      "panel_help[CmdOrCtrl+7] panel_grep[CmdOrCtrl+8] panel_close[CmdOrCtrl+0] | "
      "zoom_canvas_in[CmdOrCtrl+=] zoom_canvas_out[CmdOrCtrl+-] zoom_canvas_reset[CmdOrCtrl+Shift+0] | "
      "toggle_palette | theme_auto theme_light theme_dark | toggle_ai_labels toggle_wrap | FullScreen",
      "Minimize Zoom | CloseWindow",
      "help_search[CmdOrCtrl+Shift+/] | help[CmdOrCtrl+?] help_flags keyboard_shortcuts help_tips | "
      "report_issue",
  };
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(describe(menu_layout()[i]), expected[i]);
}

TEST(MenuTable, LabelLookup) {
  const LabelMap map = {{"menu.file.new", "Nieuwe regex"}, {"menu.help.tips", ""}, {"x.y", "z"}};
  EXPECT_EQ(menu_label(map, "menu.file.new"), "Nieuwe regex");
  EXPECT_EQ(menu_label(map, "menu.help.tips"), "") << "a present empty value is used as sent";
  // This key is not in the map, so the English default is returned.
  EXPECT_EQ(menu_label(map, "menu.file.grep"), "Grep Files...");
  EXPECT_EQ(menu_label({}, "menu.app.title"), "TavelBrook");
}

TEST(MenuTable, GtkAccelerators) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"CmdOrCtrl+N", "<Control>n"},
      {"CmdOrCtrl+Shift+F", "<Control><Shift>f"},
      {"CmdOrCtrl+,", "<Control>comma"},
      {"CmdOrCtrl+=", "<Control>equal"},
      {"CmdOrCtrl+-", "<Control>minus"},
      {"CmdOrCtrl+Shift+0", "<Control><Shift>0"},
      {"CmdOrCtrl+Shift+/", "<Control><Shift>slash"},
      {"CmdOrCtrl+?", "<Control>question"},
  };
  // A failed conversion becomes "?", which equals none of the expected outputs, so it shows up as
  // a mismatch.
  for (const Case& c : cases) EXPECT_EQ(gtk_accelerator(c.in).value_or("?"), c.out) << c.in;
  // An unknown modifier, an unsupported key name and an empty string each give no value instead of
  // a partial accelerator.
  EXPECT_FALSE(gtk_accelerator("Hyper+N"));
  EXPECT_FALSE(gtk_accelerator("CmdOrCtrl+F13"));
  EXPECT_FALSE(gtk_accelerator(""));
}

}  // namespace
}  // namespace tb::menu
