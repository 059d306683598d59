// Plug-ins that need a display: the window-state, window, dialog and
// global-shortcut groups against real GTK windows (Xvfb in the test run).
// Without a display every test here is skipped.
#include <filesystem>

#include <gtest/gtest.h>

#include "../plugins/fake_host.h"
#include "desktop/plugins/plugins.h"
#include "desktop/plugins/support.h"
#include "desktop/plugins/window_state_file.h"

namespace tb::desktop {
namespace {

// Set once in main, before the first test runs, and only read after that.
bool g_have_display = false;

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, and that
// must be the test itself. It has to come before the first GTK widget is made.
#define NEED_DISPLAY() \
  if (!g_have_display) GTEST_SKIP() << "no display"

// Runs the GTK main loop by hand for at least ms milliseconds, as no gtk_main runs in these tests.
// Timers, window events and dialog answers are delivered only while the loop turns, so a check on
// their effect has to come after a pump. The clock counts microseconds: 200 ms becomes 200000.
void pump(int ms = 200) {
  gint64 until = g_get_monotonic_time() + ms * 1000;
  while (g_get_monotonic_time() < until) {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    // Sleeps 5 ms between rounds, so that waiting does not keep a processor core busy; events that
    // arrive meanwhile are taken in the next round.
    g_usleep(5000);
  }
}

// GTK itself holds on to a top-level window until gtk_widget_destroy is called, so a test that
// makes one here must also destroy it.
GtkWindow* new_window() {
  GtkWindow* w = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(w, "TavelBrook");
  return w;
}

// Finds a visible top-level window of the given type, or null. The plug-ins open their dialogs
// themselves and hand out no pointer, so this is how a test gets hold of them. With several
// matches the last in the list wins, so keep one such dialog open at a time. T must fit the type
// passed, as the cast is not checked further.
template <typename T>
T* find_toplevel(GType type) {
  T* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    // Hidden windows are passed over, so a dialog that was closed but not yet destroyed is not
    // taken for the current one.
    if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, type) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      found = static_cast<T*>(l->data);
  }
  // The list belongs to the caller and is freed here; the windows in it do not, and stay
  // untouched.
  g_list_free(all);
  return found;
}

TEST(WindowStatePlugin, SavesOnCloseAndRestoresOnCreate) {
  NEED_DISPLAY();
  testing::TempDir dir;
  testing::FakeHost host(dir.path());
  {
    auto plugin = make_window_state_plugin(host);
    GtkWindow* w = new_window();
    plugin->window_created(w);
    gtk_window_resize(w, 1010, 760);
    gtk_widget_show_all(GTK_WIDGET(w));
    pump();
    // Told before the destroy, while the window still has a size that can be read.
    plugin->window_closing(w);
    gtk_widget_destroy(GTK_WIDGET(w));
  }
  auto saved = load_window_state(host.data_dir(), "main");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 1010);
  EXPECT_EQ(saved->height, 760);
  EXPECT_FALSE(saved->maximized);

  // A new plug-in knows nothing of the first run, so 1010 by 760 can only come from the file in
  // the shared data folder.
  auto plugin = make_window_state_plugin(host);
  GtkWindow* w = new_window();
  host.window = w;
  plugin->window_created(w);
  gtk_widget_show_all(GTK_WIDGET(w));
  pump();
  int width = 0, height = 0;
  gtk_window_get_size(w, &width, &height);
  EXPECT_EQ(width, 1010);
  EXPECT_EQ(height, 760);
  Reply r = testing::call(*plugin, "filename");
  EXPECT_EQ(r.value, ".window-state.json");
  EXPECT_TRUE(testing::call(*plugin, "save_window_state").ok);
  plugin->window_closing(w);
  gtk_widget_destroy(GTK_WIDGET(w));
}

TEST(WindowStatePlugin, SavesSizeChangesAfterAPause) {
  NEED_DISPLAY();
  testing::TempDir dir;
  testing::FakeHost host(dir.path());
  auto plugin = make_window_state_plugin(host);
  GtkWindow* w = new_window();
  plugin->window_created(w);
  gtk_window_resize(w, 990, 720);
  gtk_widget_show_all(GTK_WIDGET(w));
  pump(900);  // longer than the save delay, and no close
  // No window_closing has been sent yet, so a file found here must come from the delayed save that
  // ran during the pump.
  auto saved = load_window_state(host.data_dir(), "main");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 990);
  plugin->window_closing(w);
  gtk_widget_destroy(GTK_WIDGET(w));
}

TEST(WindowPlugin, QueriesAndGrantedActionsWorkOthersAreRefused) {
  NEED_DISPLAY();
  testing::TempDir dir;
  testing::FakeHost host(dir.path());
  auto plugin = make_window_plugin(host);
  EXPECT_FALSE(testing::call(*plugin, "is_visible").ok);  // no window yet
  GtkWindow* w = new_window();
  gtk_window_resize(w, 1000, 720);
  // The plug-in was built before the host had a window and still has to find this one, so it must
  // ask the host when a request comes in and not once at construction.
  host.window = w;
  gtk_widget_show_all(GTK_WIDGET(w));
  pump();
  EXPECT_EQ(testing::call(*plugin, "title").value, "TavelBrook");
  EXPECT_EQ(testing::call(*plugin, "is_visible").value, true);
  EXPECT_EQ(testing::call(*plugin, "is_minimized").value, false);
  EXPECT_EQ(testing::call(*plugin, "inner_size").value["width"], 1000);
  EXPECT_TRUE(testing::call(*plugin, "available_monitors").value.is_array());
  for (const char* granted : {"set_focus", "show", "unminimize", "start_dragging"}) {
    EXPECT_TRUE(testing::call(*plugin, granted).ok) << granted;
  }
  for (const char* refused : {"close", "hide", "set_size", "set_position", "destroy", "minimize"}) {
    EXPECT_FALSE(testing::call(*plugin, refused).ok) << refused;
  }
  // Lets pending events run first: a close or hide that went through in spite of its error reply
  // would make the next check fail.
  pump(50);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(w)));
  gtk_widget_destroy(GTK_WIDGET(w));
}

TEST(WindowPlugin, SetThemeGivesTheWindowTheLookAskedAndNullTheDesktops) {
  NEED_DISPLAY();
  testing::TempDir dir;
  testing::FakeHost host(dir.path());
  auto plugin = make_window_plugin(host);
  GtkWindow* w = new_window();
  host.window = w;
  // The look before any request depends on the machine, so it is read here and used in the table
  // instead of a fixed word.
  const Json desktops = testing::call(*plugin, "theme").value;
  // The cases run in order on one window and build on each other. The null takes back the dark set
  // just before it, and the refused blue and 3 must leave the look as the null left it.
  struct Case {
    Json value;
    bool ok;
    Json theme;
  } cases[] = {
      {"dark", true, "dark"},   {"light", true, "light"}, {"dark", true, "dark"},
      {nullptr, true, desktops}, {"blue", false, desktops}, {3, false, desktops},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::call(*plugin, "set_theme", {{"value", c.value}}).ok, c.ok) << c.value.dump();
    EXPECT_EQ(testing::call(*plugin, "theme").value, c.theme) << c.value.dump();
  }
  gtk_widget_destroy(GTK_WIDGET(w));
}

TEST(DialogPlugin, MessageAnswersWithTheButtonChosen) {
  NEED_DISPLAY();
  testing::TempDir dir;
  testing::FakeHost host(dir.path());
  auto plugin = make_dialog_plugin(host);
  // GTK_RESPONSE_DELETE_EVENT is what GTK reports when a dialog is closed through its window
  // frame. Even with a lone OK button this counts as false.
  struct Case {
    const char* buttons;
    int response;
    bool expected;
  } cases[] = {{"ok_cancel", GTK_RESPONSE_OK, true},
               {"ok_cancel", GTK_RESPONSE_CANCEL, false},
               {"yes_no", GTK_RESPONSE_YES, true},
               {"yes_no", GTK_RESPONSE_NO, false},
               {"ok", GTK_RESPONSE_DELETE_EVENT, false}};
  for (const auto& c : cases) {
    // Stays empty until the dialog is answered. The callback writes to it by reference, so the
    // answer has to arrive before this round of the loop ends.
    std::optional<Reply> reply;
    plugin->handle("message", Json{{"message", "Replace the file?"}, {"buttons", c.buttons}, {"kind", "warning"}},
                   [&](Reply r) { reply = std::move(r); });
    pump(50);
    auto* dialog = find_toplevel<GtkDialog>(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_TRUE(dialog) << c.buttons;
    gtk_dialog_response(dialog, c.response);
    pump(50);
    ASSERT_TRUE(reply) << c.buttons;
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(reply->value, c.expected) << c.buttons << " " << c.response;
  }
  // A request without a message text is an error.
  EXPECT_FALSE(testing::call(*plugin, "message", Json::object()).ok);
}

TEST(DialogPlugin, SaveDialogGivesTheChosenPathOrNull) {
  NEED_DISPLAY();
  testing::TempDir dir;
  testing::FakeHost host(dir.path());
  auto plugin = make_dialog_plugin(host);
  // The first round accepts and the second cancels. Cancelling is a successful reply with a null
  // value, not an error.
  for (bool accept : {true, false}) {
    std::optional<Reply> reply;
    // The default path names both the folder and the file, so accepting without typing anything
    // must give exactly that path back.
    plugin->handle("save",
                   Json{{"defaultPath", (dir.path() / "pattern.svg").string()},
                        {"filters", {{{"name", "SVG"}, {"extensions", {"svg"}}}}}},
                   [&](Reply r) { reply = std::move(r); });
    // A file chooser loads its folder in the background, so it gets more time than the 50 ms of a
    // message dialog.
    pump(300);
    auto* dialog = find_toplevel<GtkDialog>(GTK_TYPE_FILE_CHOOSER_DIALOG);
    if (!dialog) GTEST_SKIP() << "the file chooser runs outside this process (portal)";
    // Press the dialog's own button, as the user would.
    GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(button) << accept;
    gtk_button_clicked(GTK_BUTTON(button));
    pump(300);
    ASSERT_TRUE(reply) << accept;
    ASSERT_TRUE(reply->ok);
    if (accept) EXPECT_EQ(reply->value, (dir.path() / "pattern.svg").string());
    else EXPECT_EQ(reply->value, nullptr);
  }
}

// A folder dialog opened without a starting place shows the home folder, so
// its select button works at once and hands that folder back.
TEST(DialogPlugin, FolderDialogStartsInTheHomeFolder) {
  NEED_DISPLAY();
  testing::TempDir dir;
  testing::FakeHost host(dir.path());
  auto plugin = make_dialog_plugin(host);
  std::optional<Reply> reply;
  plugin->handle("open", Json{{"directory", true}, {"title", "Select folder to search"}},
                 [&](Reply r) { reply = std::move(r); });
  pump(300);
  auto* dialog = find_toplevel<GtkDialog>(GTK_TYPE_FILE_CHOOSER_DIALOG);
  if (!dialog) GTEST_SKIP() << "the file chooser runs outside this process (portal)";
  gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
  // Both sides are made canonical, so a symbolic link somewhere in the home path does not count as
  // a difference.
  const std::string home = std::filesystem::canonical(g_get_home_dir()).string();
  EXPECT_EQ(current ? std::filesystem::canonical(current).string() : "", home);
  // g_free accepts null, so a chooser without a current folder needs no case of its own.
  g_free(current);
  GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(button);
  // Checked by itself, because a user cannot press a greyed-out button, whatever the click made
  // from code below does.
  EXPECT_TRUE(gtk_widget_is_sensitive(button));
  gtk_button_clicked(GTK_BUTTON(button));
  pump(300);
  ASSERT_TRUE(reply);
  ASSERT_TRUE(reply->ok);
  ASSERT_TRUE(reply->value.is_string()) << reply->value;
  EXPECT_EQ(std::filesystem::canonical(reply->value.get<std::string>()).string(), home);
}

TEST(GlobalShortcutPlugin, RegistersAndUnregistersOnX11) {
  NEED_DISPLAY();
  testing::TempDir dir;
  testing::FakeHost host(dir.path());
  auto plugin = make_global_shortcut_plugin(host);
  Reply r = testing::call(*plugin, "register", Json{{"shortcut", "Control+Alt+R"}});
  // The class name of the display object tells at run time whether GTK talks to X11 or to
  // something else, such as Wayland. Elsewhere the request must fail with an error reply, and the
  // remaining steps do not apply.
  if (std::string(G_OBJECT_TYPE_NAME(gdk_display_get_default())) != "GdkX11Display") {
    EXPECT_FALSE(r.ok);  // not fatal: an error for the page
    return;
  }
  EXPECT_TRUE(r.ok) << r.value;
  // Registering the same shortcut a second time is accepted, so a page that is loaded again may
  // simply repeat its request.
  EXPECT_TRUE(testing::call(*plugin, "register", Json{{"shortcut", "Control+Alt+R"}}).ok);
  EXPECT_TRUE(testing::call(*plugin, "unregister", Json{{"shortcut", "Control+Alt+R"}}).ok);
  EXPECT_TRUE(testing::call(*plugin, "register", Json{{"shortcut", "CommandOrControl+Shift+F5"}}).ok);
  // Covers an unknown part, a missing key after the plus sign, an empty text and a key name that
  // does not exist.
  for (const char* bad : {"Control+Foo+R", "Control+", "", "Hyper+NoSuchKey"}) {
    EXPECT_FALSE(testing::call(*plugin, "register", Json{{"shortcut", bad}}).ok) << bad;
  }
  EXPECT_FALSE(testing::call(*plugin, "register", Json::object()).ok);
}

}  // namespace
}  // namespace tb::desktop

// The program has its own main because the display has to be looked for before the tests start.
// gtk_init_check returns false without a display, where gtk_init would end the process. GoogleTest
// comes first and takes its own flags out of argv before GTK reads it.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  tb::desktop::g_have_display = gtk_init_check(&argc, &argv);
  return RUN_ALL_TESTS();
}
