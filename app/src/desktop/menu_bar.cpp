/*
 * Turns the menu table into a GTK menu bar and reads a built bar back. Program items carry their
 * id as object data, which the activate callback, the JSON description and the lookup by id all
 * read; standard items carry no id and report their enum value instead. Shortcuts of both kinds go
 * into one accelerator group, returned with the bar. The signal callbacks keep pointers into the
 * caller's MenuHandlers, so these are read at each activation, not copied while building.
 */
#include "desktop/menu_bar.h"

#include <locale.h>

#include <cctype>
#include <string_view>

#include "core/json.h"

namespace tb::desktop {
namespace {

using menu::MenuEntry;
using menu::StandardItem;

// Set on program items alone, so reading null under this key means a standard item or a separator.
constexpr const char* kIdKey = "tb-menu-id";
// GTK 3's message catalogue, bound by GTK itself when it starts.
constexpr const char* kGtkDomain = "gtk30";

// Holds pointers to string literals, so copies are cheap and nothing is freed. A null context
// means a lookup without context, a null accelerator means no shortcut.
struct Standard {
  // GTK's own wording (with its mnemonic) and the context GTK translates it
  // in: the stock labels where GTK has one, the title bar's buttons for the
  // window's minimise and maximise.
  const char* context;
  const char* label;
  const char* accelerator;
};

Standard standard_item(StandardItem which) {
  constexpr const char* kStock = "Stock label";
  switch (which) {
    case StandardItem::Undo: return {kStock, "_Undo", "<Control>z"};
    case StandardItem::Redo: return {kStock, "_Redo", "<Control><Shift>z"};
    case StandardItem::Cut: return {kStock, "Cu_t", "<Control>x"};
    case StandardItem::Copy: return {kStock, "_Copy", "<Control>c"};
    case StandardItem::Paste: return {kStock, "_Paste", "<Control>v"};
    case StandardItem::SelectAll: return {kStock, "Select _All", "<Control>a"};
    case StandardItem::Quit: return {kStock, "_Quit", "<Control>q"};
    case StandardItem::CloseWindow: return {kStock, "_Close", "<Control>w"};
    case StandardItem::Minimize: return {nullptr, "Minimize", "<Control>m"};
    case StandardItem::Zoom: return {nullptr, "Maximize", nullptr};
    case StandardItem::FullScreen: return {kStock, "_Fullscreen", "F11"};
  }
  // Reached only for a value that matches no case: an empty label without a shortcut.
  return {nullptr, "", nullptr};
}

// A locale whose messages are in `language` ("de"), or null when the system
// has none: the process's own when it speaks that language, else the
// language's main country form.
locale_t messages_locale(const std::string& language) {
  // With a null second argument setlocale only queries; the process's locale stays as it is.
  const char* own = setlocale(LC_MESSAGES, nullptr);
  // The character after the prefix must end the language part: "de" accepts "de_AT.UTF-8",
  // "de.UTF-8" and "de", but not a longer code that merely starts with "de". Reading
  // own[language.size()] is in bounds because the prefix matched, so the index reaches the
  // terminating null at most.
  if (own && std::string_view(own).substr(0, language.size()) == language &&
      (own[language.size()] == '_' || own[language.size()] == '.' || own[language.size()] == '\0')) {
    if (locale_t l = newlocale(LC_MESSAGES_MASK, own, static_cast<locale_t>(nullptr))) return l;
  }
  // "de" becomes "de_DE.UTF-8". The cast to unsigned char is needed because toupper is undefined
  // for negative char values.
  std::string country;
  for (char c : language) country += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return newlocale(LC_MESSAGES_MASK, (language + "_" + country + ".UTF-8").c_str(), static_cast<locale_t>(nullptr));
}

// GTK's translation of its text `s` into `language`, looked up under a
// locale of this thread alone, so the rest of the program keeps its own.
// An empty language is the process's; English, or a language the system has
// no locale for, gives GTK's English text. A LANGUAGE list in the
// environment still comes first, as it does for every GTK text.
std::string standard_label(const Standard& s, const std::string& language) {
  // Copies the text while the chosen locale is still in force. Without a translation gettext hands
  // back the English label itself.
  auto lookup = [&s] {
    return std::string(s.context ? g_dpgettext2(kGtkDomain, s.context, s.label) : g_dgettext(kGtkDomain, s.label));
  };
  if (language.empty()) return lookup();
  if (language == "en") return s.label;
  locale_t messages = messages_locale(language);
  if (!messages) return s.label;
  // The order matters: the thread's previous locale must be back in place before the new one is
  // freed, since freeing a locale still in use is undefined.
  locale_t previous = uselocale(messages);
  std::string text = lookup();
  uselocale(previous);
  freelocale(messages);
  return text;
}

// Binds the shortcut to the item's "activate" signal, so pressing it runs the same callback as
// choosing the item. Text that GTK cannot parse leaves the key at 0; then nothing is bound and the
// result is false.
bool add_accelerator(GtkWidget* item, GtkAccelGroup* group, const char* accel) {
  guint key = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(accel, &key, &mods);
  if (key == 0) return false;
  gtk_widget_add_accelerator(item, "activate", group, key, mods, GTK_ACCEL_VISIBLE);
  return true;
}

// One heap object per standard item, owned by its signal connection and deleted with it. The
// handlers are only borrowed.
struct StandardData {
  const MenuHandlers* handlers;
  StandardItem which;
};

}  // namespace

std::variant<MenuBar, std::string> build_menu(const menu::LabelMap& labels, const std::string& language,
                                              const MenuHandlers& handlers) {
  GtkWidget* bar = gtk_menu_bar_new();
  // A new widget has a floating reference; sinking it gives this function a real one, which passes
  // to the returned MenuBar.
  g_object_ref_sink(bar);
  GtkAccelGroup* accels = gtk_accel_group_new();
  // Undoes a half-built bar. Destroying the bar takes along the menus already appended to it;
  // whatever is not yet attached has to be destroyed before calling this.
  auto fail = [&](std::string error) -> std::variant<MenuBar, std::string> {
    gtk_widget_destroy(bar);
    g_object_unref(bar);
    g_object_unref(accels);
    return error;
  };

  for (const menu::MenuSpec& spec : menu::menu_layout()) {
    GtkWidget* top = gtk_menu_item_new_with_label(menu::menu_label(labels, spec.title_key).c_str());
    GtkWidget* submenu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(submenu), accels);
    for (const MenuEntry& e : spec.entries) {
      GtkWidget* item = nullptr;
      switch (e.kind) {
        case MenuEntry::Kind::Separator:
          item = gtk_separator_menu_item_new();
          break;
        case MenuEntry::Kind::Item: {
          // Labels are taken literally: no mnemonic parsing of translated text.
          item = gtk_menu_item_new_with_label(menu::menu_label(labels, e.label_key).c_str());
          // The item owns a duplicate of the id, freed by g_free along with it, because the
          // std::string here is a temporary.
          g_object_set_data_full(G_OBJECT(item), kIdKey, g_strdup(std::string(e.id).c_str()), g_free);
          if (!e.accelerator.empty()) {
            auto accel = menu::gtk_accelerator(e.accelerator);
            if (!accel || !add_accelerator(item, accels, accel->c_str())) {
              // Nothing links these three yet: the item joins the submenu, and the submenu its
              // title, only further down. Each is therefore destroyed by itself.
              gtk_widget_destroy(item);
              gtk_widget_destroy(submenu);
              gtk_widget_destroy(top);
              return fail("menu item " + std::string(e.id) + ": invalid accelerator " +
                          std::string(e.accelerator));
            }
          }
          // The plus sign turns the lambda into a plain function pointer, which G_CALLBACK can
          // cast. An empty on_item makes the choice do nothing.
          g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* it, gpointer data) {
                             const auto* h = static_cast<const MenuHandlers*>(data);
                             const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(it), kIdKey));
                             if (id && h->on_item) h->on_item(id);
                           }),
                           const_cast<MenuHandlers*>(&handlers));
          break;
        }
        case MenuEntry::Kind::Standard: {
          const Standard s = standard_item(e.standard);
          // Here underscores are parsed, unlike for program items: GTK's "Cu_t" shows as "Cut"
          // with t as its mnemonic.
          item = gtk_menu_item_new_with_mnemonic(standard_label(s, language).c_str());
          if (s.accelerator) add_accelerator(item, accels, s.accelerator);
          g_signal_connect_data(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                                  const auto* d = static_cast<const StandardData*>(data);
                                  if (d->handlers->on_standard) d->handlers->on_standard(d->which);
                                }),
                                new StandardData{&handlers, e.standard},
                                [](gpointer data, GClosure*) { delete static_cast<StandardData*>(data); },
                                GConnectFlags{});
          break;
        }
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(submenu), item);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), submenu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  gtk_widget_show_all(bar);
  return MenuBar{bar, accels};
}

// Yields one object per top menu, with "-" for a separator and an object for any other entry. That
// object has a label, an id that is null for standard items, and "accel" only when a shortcut is
// bound. Labels of standard items keep their mnemonic underscore, as in "_Undo".
std::string describe_menu_bar_json(GtkWidget* bar) {
  Json menus = Json::array();
  // The list is ours to free, but the widgets in it still belong to the bar; the same holds for
  // the submenu's children.
  GList* tops = gtk_container_get_children(GTK_CONTAINER(bar));
  for (GList* t = tops; t; t = t->next) {
    GtkMenuItem* top = GTK_MENU_ITEM(t->data);
    Json items = Json::array();
    if (GtkWidget* sub = gtk_menu_item_get_submenu(top)) {
      GList* children = gtk_container_get_children(GTK_CONTAINER(sub));
      for (GList* c = children; c; c = c->next) {
        if (GTK_IS_SEPARATOR_MENU_ITEM(c->data)) {
          items.push_back("-");
          continue;
        }
        const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(c->data), kIdKey));
        Json entry = {{"label", gtk_menu_item_get_label(GTK_MENU_ITEM(c->data))}, {"id", id ? Json(id) : Json()}};
        // The accelerator as bound in its group, not as drawn.
        GList* closures = gtk_widget_list_accel_closures(GTK_WIDGET(c->data));
        for (GList* cl = closures; cl; cl = cl->next) {
          auto* closure = static_cast<GClosure*>(cl->data);
          GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
          // Finds the key by comparing closure pointers. The result belongs to the group and is
          // not freed here.
          GtkAccelKey* key = group ? gtk_accel_group_find(
                                         group, [](GtkAccelKey*, GClosure* c2, gpointer d) -> gboolean { return c2 == d; },
                                         closure)
                                   : nullptr;
          if (key) {
            gchar* name = gtk_accelerator_name(key->accel_key, key->accel_mods);
            entry["accel"] = name;
            g_free(name);
          }
        }
        g_list_free(closures);
        items.push_back(entry);
      }
      g_list_free(children);
    }
    menus.push_back({{"title", gtk_menu_item_get_label(top)}, {"items", items}});
  }
  g_list_free(tops);
  return dump_json(menus);
}

// Compares ids exactly and returns the first match in bar order. The pointer is borrowed from the
// bar, without a reference of its own.
GtkMenuItem* find_menu_item(GtkWidget* bar, const std::string& id) {
  GtkMenuItem* found = nullptr;
  GList* tops = gtk_container_get_children(GTK_CONTAINER(bar));
  // Both loops stop through their conditions instead of returning early, so the lists are freed on
  // a match too.
  for (GList* t = tops; t && !found; t = t->next) {
    GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(t->data));
    if (!sub) continue;
    GList* children = gtk_container_get_children(GTK_CONTAINER(sub));
    for (GList* c = children; c && !found; c = c->next) {
      const char* item_id = static_cast<const char*>(g_object_get_data(G_OBJECT(c->data), kIdKey));
      if (item_id && id == item_id) found = GTK_MENU_ITEM(c->data);
    }
    g_list_free(children);
  }
  g_list_free(tops);
  return found;
}

}  // namespace tb::desktop
