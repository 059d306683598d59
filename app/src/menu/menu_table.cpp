/*
 * Describes the menu bar as data and supplies the two translations needed to show it: label key to
 * text, and accelerator to GTK notation. Layout entries hold label keys instead of texts, so the
 * layout is built once while labels can change with the map passed in. A text is looked up in that
 * map first and then in the built-in table. Accelerators stay in their portable spelling in the
 * layout until they are converted, which fails as a whole if one part is unknown.
 */
#include "menu/menu_table.h"

#include <cctype>

namespace tb::menu {
namespace {

// Both views point at string literals, which live as long as the program, so keys and texts can be
// handed out without copying.
struct Label {
  std::string_view key;
  std::string_view text;
};

// Titles first, then every program item in menu order.
constexpr Label kLabels[] = {
    {"menu.app.title", "TavelBrook"},
    {"menu.file.title", "File"},
    {"menu.edit.title", "Edit"},
    {"menu.view.title", "View"},
    {"menu.window.title", "Window"},
    {"menu.help.title", "Help"},
    {"menu.app.about", "About TavelBrook"},
    {"menu.app.settings", "Settings..."},
    {"menu.file.new", "New Regex"},
    {"menu.file.grep", "Grep Files..."},
    {"menu.file.import", "Import Patterns..."},
    {"menu.file.export", "Export Patterns..."},
    {"menu.file.exportPng", "Export Canvas as PNG"},
    {"menu.file.exportSvg", "Export Canvas as SVG"},
    {"menu.edit.copyRegex", "Copy Regex"},
    {"menu.edit.copyDeepLink", "Copy Deep Link"},
    {"menu.edit.find", "Find..."},
    {"menu.edit.focusInput", "Focus Pattern Input"},
    {"menu.view.panelAi", "AI Panel"},
    {"menu.view.panelInspector", "Inspector"},
    {"menu.view.panelBreakdown", "Breakdown"},
    {"menu.view.panelTest", "Test"},
    {"menu.view.panelCode", "Code"},
    {"menu.view.panelLibrary", "Library"},
    {"menu.view.panelHelp", "Help Panel"},
    {"menu.view.panelGrep", "Grep"},
    {"menu.view.panelClose", "Close Panel"},
    {"menu.view.zoomIn", "Zoom Canvas In"},
    {"menu.view.zoomOut", "Zoom Canvas Out"},
    {"menu.view.zoomReset", "Reset Canvas Zoom"},
    {"menu.view.togglePalette", "Toggle Palette"},
    {"menu.view.themeAuto", "Appearance: Auto"},
    {"menu.view.themeLight", "Appearance: Light"},
    {"menu.view.themeDark", "Appearance: Dark"},
    {"menu.view.toggleAiLabels", "Toggle AI Labels"},
    {"menu.view.toggleWrap", "Toggle Canvas Wrap"},
    {"menu.help.search", "Search Help..."},
    {"menu.help.syntax", "Regex Syntax"},
    {"menu.help.flags", "Flags"},
    {"menu.help.shortcuts", "Keyboard Shortcuts"},
    {"menu.help.tips", "Tips"},
    {"menu.help.reportIssue", "Report an Issue..."},
};

// StandardItem::Undo only fills the last field here; the kind Item is what sets this apart from a
// real Undo entry. An empty `accel` means no shortcut.
MenuEntry item(std::string_view id, std::string_view key, std::string_view accel = {}) {
  return MenuEntry{MenuEntry::Kind::Item, id, key, accel, StandardItem::Undo};
}
// Carries no id, label key or accelerator, so such an entry is identified by `which` alone.
MenuEntry standard(StandardItem which) {
  return MenuEntry{MenuEntry::Kind::Standard, {}, {}, {}, which};
}
// A default-built entry stands for a separator, so the member defaults of MenuEntry must keep that
// meaning.
MenuEntry separator() { return MenuEntry{}; }

// The id and the label key of an item are separate names and cannot be derived from each other:
// "help" is labelled by "menu.help.syntax". A key used here also needs a row in kLabels, or its
// default text is empty. CloseWindow appears twice, under File and under Window, so a standard
// item does not identify a single place.
std::vector<MenuSpec> make_layout() {
  using S = StandardItem;
  return {
      // The macOS-only Hide, Hide Others and Show All have no counterpart on
      // a Linux desktop and are left out together with their separator.
      {"menu.app.title",
       {item("about", "menu.app.about"), separator(),
        item("settings", "menu.app.settings", "CmdOrCtrl+,"), separator(), standard(S::Quit)}},
      {"menu.file.title",
       {item("new_pattern", "menu.file.new", "CmdOrCtrl+N"), separator(),
        item("grep_files", "menu.file.grep", "CmdOrCtrl+Shift+F"), separator(),
        item("import_patterns", "menu.file.import"), item("export_patterns", "menu.file.export"),
        separator(), item("export_png", "menu.file.exportPng", "CmdOrCtrl+E"),
        item("export_svg", "menu.file.exportSvg", "CmdOrCtrl+Shift+E"), separator(),
        standard(S::CloseWindow)}},
      {"menu.edit.title",
       {standard(S::Undo), standard(S::Redo), separator(), standard(S::Cut), standard(S::Copy),
        standard(S::Paste), standard(S::SelectAll), separator(),
        item("copy_regex", "menu.edit.copyRegex", "CmdOrCtrl+Shift+C"),
        item("copy_deep_link", "menu.edit.copyDeepLink"), separator(),
        item("find", "menu.edit.find", "CmdOrCtrl+F"),
        item("focus_input", "menu.edit.focusInput", "CmdOrCtrl+K")}},
      {"menu.view.title",
       {item("panel_ai", "menu.view.panelAi", "CmdOrCtrl+1"),
        item("panel_inspector", "menu.view.panelInspector", "CmdOrCtrl+2"),
        item("panel_breakdown", "menu.view.panelBreakdown", "CmdOrCtrl+3"),
        item("panel_test", "menu.view.panelTest", "CmdOrCtrl+4"),
        item("panel_code", "menu.view.panelCode", "CmdOrCtrl+5"),
        item("panel_library", "menu.view.panelLibrary", "CmdOrCtrl+6"),
        item("panel_help", "menu.view.panelHelp", "CmdOrCtrl+7"),
        item("panel_grep", "menu.view.panelGrep", "CmdOrCtrl+8"),
        item("panel_close", "menu.view.panelClose", "CmdOrCtrl+0"), separator(),
        item("zoom_canvas_in", "menu.view.zoomIn", "CmdOrCtrl+="),
        item("zoom_canvas_out", "menu.view.zoomOut", "CmdOrCtrl+-"),
        item("zoom_canvas_reset", "menu.view.zoomReset", "CmdOrCtrl+Shift+0"), separator(),
        item("toggle_palette", "menu.view.togglePalette"), separator(),
        item("theme_auto", "menu.view.themeAuto"), item("theme_light", "menu.view.themeLight"),
        item("theme_dark", "menu.view.themeDark"), separator(),
        item("toggle_ai_labels", "menu.view.toggleAiLabels"),
        item("toggle_wrap", "menu.view.toggleWrap"), separator(), standard(S::FullScreen)}},
      {"menu.window.title",
       {standard(S::Minimize), standard(S::Zoom), separator(), standard(S::CloseWindow)}},
      {"menu.help.title",
       {item("help_search", "menu.help.search", "CmdOrCtrl+Shift+/"), separator(),
        item("help", "menu.help.syntax", "CmdOrCtrl+?"), item("help_flags", "menu.help.flags"),
        item("keyboard_shortcuts", "menu.help.shortcuts"), item("help_tips", "menu.help.tips"),
        separator(), item("report_issue", "menu.help.reportIssue")}},
  };
}

// GTK key names of the punctuation the accelerators use.
std::optional<std::string> key_name(std::string_view key) {
  if (key.size() == 1) {
    // The cast keeps the character functions defined: a negative char passed to std::isalpha is
    // undefined behaviour.
    const unsigned char c = static_cast<unsigned char>(key[0]);
    // Letters are lowered, so "N" gives "n"; Shift counts only when it is written as its own
    // modifier.
    if (std::isalpha(c)) return std::string(1, static_cast<char>(std::tolower(c)));
    if (std::isdigit(c)) return std::string(1, static_cast<char>(c));
    switch (c) {
      case ',': return "comma";
      case '.': return "period";
      case '=': return "equal";
      case '+': return "plus";
      case '-': return "minus";
      case '/': return "slash";
      case '?': return "question";
      default: return std::nullopt;
    }
  }
  // An empty key or a longer name such as "F5" ends here.
  return std::nullopt;
}

}  // namespace

const std::vector<MenuSpec>& menu_layout() {
  // Built on the first call, with initialization that C++ makes thread-safe; the returned
  // reference stays valid until the program exits.
  static const std::vector<MenuSpec> layout = make_layout();
  return layout;
}

std::vector<std::string_view> menu_label_keys() {
  std::vector<std::string_view> keys;
  for (const Label& l : kLabels) keys.push_back(l.key);
  return keys;
}

std::string default_menu_label(std::string_view key) {
  for (const Label& l : kLabels)
    if (l.key == key) return std::string(l.text);
  // An unknown key gives an empty string, not an error.
  return {};
}

// The fallback works key by key, so `labels` may be partial. An entry that is present wins even
// when its text is empty.
std::string menu_label(const LabelMap& labels, std::string_view key) {
  auto it = labels.find(std::string(key));
  if (it != labels.end()) return it->second;
  return default_menu_label(key);
}

std::optional<std::string> gtk_accelerator(std::string_view accelerator) {
  std::string out;
  // The key is the last part; "+" itself would be written "Plus".
  std::string_view rest = accelerator;
  while (true) {
    const std::size_t plus = rest.find('+');
    // A "+" at the very end is not a separator. "Ctrl++" first yields the modifier "Ctrl" and
    // leaves "+", which key_name turns into "plus", giving "<Control>plus".
    if (plus == std::string_view::npos || plus + 1 == rest.size()) break;
    const std::string_view mod = rest.substr(0, plus);
    // Spellings are matched exactly, case included; these four mean the same key here.
    if (mod == "CmdOrCtrl" || mod == "CommandOrControl" || mod == "Ctrl" || mod == "Control") {
      out += "<Control>";
    } else if (mod == "Shift") {
      out += "<Shift>";
    } else if (mod == "Alt" || mod == "Option") {
      out += "<Alt>";
    } else {
      // One unknown modifier rejects the whole accelerator, so a shortcut is not installed with a
      // part missing.
      return std::nullopt;
    }
    rest = rest.substr(plus + 1);
  }
  std::optional<std::string> key = key_name(rest);
  // An empty accelerator also ends here, so an item without a shortcut and one that cannot be
  // translated both give nullopt.
  if (!key) return std::nullopt;
  // Modifiers keep the order they were written in: "CmdOrCtrl+Shift+F" becomes
  // "<Control><Shift>f".
  return out + *key;
}

}  // namespace tb::menu
