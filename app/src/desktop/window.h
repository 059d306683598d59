// The main window: one web view showing the app's entry page under the
// native menu bar, sized and titled by the built-in configuration.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include <webkit2/webkit2.h>

#include "desktop/menu_bar.h"
#include "main/configuration.h"

namespace tb::desktop {

struct MainWindow {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* menu_slot = nullptr;  // holds the menu bar
  MenuBar menu;                    // the installed bar
};

// The web context with the app scheme, XDG data folders and, with
// `automation`, remote control by a WebDriver allowed.
WebKitWebContext* create_web_context(const BuiltInConfiguration& config, bool automation);

WebKitWebView* create_web_view(WebKitWebContext* context, WebKitUserContentManager* content, bool automation);

// Creates (not yet shown) the window around `view`.
MainWindow create_main_window(GtkApplication* app, const BuiltInConfiguration& config, WebKitWebView* view);

// Replaces the window's menu bar and accelerators with `bar` (takes it).
void install_menu_bar(MainWindow& window, MenuBar bar);

// Opens the window in the look the page will show ("light" or "dark")
// before the page has painted: the title bar, and in the dark look the
// web view's background, which shows until the page's first paint.
void show_look_before_page(MainWindow& window, const std::string& look);

}  // namespace tb::desktop
