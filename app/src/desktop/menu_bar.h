// The native menu bar: the menu table turned into a GtkMenuBar with its
// accelerator group. Built and installed on the main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <variant>

#include "menu/menu_table.h"

namespace tb::desktop {

struct MenuBar {
  GtkWidget* bar = nullptr;         // owned reference
  GtkAccelGroup* accels = nullptr;  // owned reference
};

struct MenuHandlers {
  // A program item was chosen: its id.
  std::function<void(const std::string&)> on_item;
  // A standard item was chosen.
  std::function<void(menu::StandardItem)> on_standard;
};

// The whole bar with every label looked up in `labels` and the standard items
// in GTK's own words in `language` ("de"; empty for the process's language);
// an error text when an item cannot be made. `handlers` must outlive the bar.
std::variant<MenuBar, std::string> build_menu(const menu::LabelMap& labels, const std::string& language,
                                              const MenuHandlers& handlers);

// Reads the installed bar back: [{"title":T,"items":[label or "-" ...]}].
std::string describe_menu_bar_json(GtkWidget* bar);

// The program item of `id` in `bar`, or null.
GtkMenuItem* find_menu_item(GtkWidget* bar, const std::string& id);

}  // namespace tb::desktop
