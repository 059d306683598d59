// The native menu bar as data: the six menus, their program items (id,
// label key, accelerator), the places of the platform's standard items and
// the separators, and the built-in English label of every label key.
//
// Pure data and text helpers only; the desktop layer turns this into widgets.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tb::menu {

// Items whose text, shortcut and action are the platform's own.
enum class StandardItem {
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Quit,
  CloseWindow,
  Minimize,
  Zoom,
  FullScreen,
};

struct MenuEntry {
  enum class Kind { Item, Standard, Separator };
  Kind kind = Kind::Separator;
  // Program items: the id sent with `menu-action`, the label key and the
  // accelerator in the CmdOrCtrl notation ("" when the item has none).
  std::string_view id;
  std::string_view label_key;
  std::string_view accelerator;
  StandardItem standard = StandardItem::Undo;
};

struct MenuSpec {
  std::string_view title_key;
  std::vector<MenuEntry> entries;
};

using LabelMap = std::map<std::string, std::string>;

// The six menus in bar order: application, File, Edit, View, Window, Help.
const std::vector<MenuSpec>& menu_layout();

// The 42 label keys: the six title keys, then the item keys in menu order.
std::vector<std::string_view> menu_label_keys();

// Built-in English label of a label key; the empty text for any other key.
std::string default_menu_label(std::string_view key);

// The label map's value when the key is present (even when empty), else the
// built-in English label.
std::string menu_label(const LabelMap& labels, std::string_view key);

// "CmdOrCtrl+Shift+F" -> "<Control><Shift>f" (the GTK accelerator notation;
// CmdOrCtrl is Control here). nullopt for a key or modifier it does not know.
std::optional<std::string> gtk_accelerator(std::string_view accelerator);

}  // namespace tb::menu
