// The dialog group: the open and save file choosers (GtkFileChooserNative, so
// a desktop portal serves them where one runs) and message boxes, which also
// serve the page's ask and confirm.
//
//   open    {title?, directory?, multiple?, defaultPath?, filters?: [{name, extensions}]}
//           -> null | path | [paths]
//   save    {title?, defaultPath?, filters?} -> null | path
//   message {message, title?, kind?: "info"|"warning"|"error",
//            buttons?: "ok"|"ok_cancel"|"yes_no", okLabel?, cancelLabel?} -> bool
#include <filesystem>

#include "desktop/plugins/plugins.h"
#include "desktop/plugins/support.h"

namespace tb::desktop {

namespace {

namespace fs = std::filesystem;

// One is allocated for each dialog shown and travels to the GTK response handler as its user data.
// The handler takes it into a unique_ptr, so it is freed there once the reply has gone out.
struct Pending {
  ReplyFn reply;
  bool multiple = false;
  bool is_message = false;
};

// Malformed entries are skipped one by one rather than failing the whole call. Extensions are
// expected without their dot: ["png", "*"] adds the patterns "*.png" and "*".
void add_filters(GtkFileChooser* chooser, const Json& args) {
  auto it = args.find("filters");
  if (it == args.end() || !it->is_array()) return;
  for (const auto& f : *it) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    auto name = string_arg(f, "name");
    gtk_file_filter_set_name(filter, name ? name->c_str() : "");
    auto exts = f.find("extensions");
    if (exts != f.end() && exts->is_array()) {
      for (const auto& e : *exts) {
        if (!e.is_string()) continue;
        std::string ext = e.get<std::string>();
        // The joined string is a temporary that lives until the end of this statement, long enough
        // for GTK to copy the pattern.
        gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : ("*." + ext).c_str());
      }
    }
    // A new filter carries a floating reference, which the chooser takes over here, so it is not
    // unreferenced in this function.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// An existing directory just becomes the starting folder. Otherwise the path is split: saving to
// /home/u/notes.txt opens /home/u, if that exists, and fills in notes.txt, while opening uses the
// folder part alone. A bare notes.txt has no parent, so the folder is left to the chooser.
void set_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
  std::error_code ec;
  fs::path p(path);
  // The error_code overload makes a missing or unreadable path count as "no directory" instead of
  // throwing.
  if (fs::is_directory(p, ec)) {
    gtk_file_chooser_set_current_folder(chooser, p.c_str());
    return;
  }
  if (p.has_parent_path() && fs::is_directory(p.parent_path(), ec))
    gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
  // GTK takes a suggested name only in save mode, where the file need not exist yet.
  if (saving && p.has_filename()) gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
}

// The value stays null on anything but an accept, which is how the page learns of a cancel. With
// multiple set it is a list even for a single choice, otherwise one path.
void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  Json value = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (pending->multiple) {
      value = Json::array();
      GSList* files = gtk_file_chooser_get_filenames(chooser);
      for (GSList* l = files; l; l = l->next) {
        value.push_back(static_cast<char*>(l->data));
        // The caller owns both the names and the list. Each name is freed only after the JSON
        // value has made its own copy.
        g_free(l->data);
      }
      g_slist_free(files);
    } else if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
      value = name;
      g_free(name);
    }
  }
  // A native chooser is not a widget, so it is released by dropping the reference its constructor
  // gave, and not by gtk_widget_destroy. The file names must have been read by now.
  g_object_unref(dialog);
  pending->reply(ok(std::move(value)));
}

// Only OK and Yes answer true. Cancel, No and closing the window all answer false, so even a box
// with a single OK button gives false when it is closed by other means.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  pending->reply(ok(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES));
}

class DialogPlugin : public Plugin {
 public:
  explicit DialogPlugin(PluginHost& host) : host_(host) {}
  const char* group() const override { return "dialog"; }

  void handle(const std::string& command, const Json& args, ReplyFn reply) override {
    if (command == "open" || command == "save") {
      // The arguments and the reply are captured by value, so the task does not lean on the
      // caller's references.
      host_.run_on_main([this, command, args, reply] { file_chooser(command == "save", args, reply); });
    } else if (command == "message") {
      // Checked before the task is queued, because message() dereferences this argument without
      // testing it.
      if (!string_arg(args, "message")) return reply(fail("dialog: the argument message must be a text"));
      host_.run_on_main([this, args, reply] { message(args, reply); });
    } else {
      reply(fail("dialog." + command + " not allowed"));
    }
  }

 private:
  void file_chooser(bool saving, const Json& args, const ReplyFn& reply) {
    bool directory = bool_arg(args, "directory").value_or(false);
    auto title = string_arg(args, "title");
    // Saving wins over directory when both are asked for.
    GtkFileChooserAction action = saving      ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                              : GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* fallback = saving ? "Save" : directory ? "Choose a folder" : "Open";
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title ? title->c_str() : fallback, host_.main_window(), action, saving ? "_Save" : "_Open", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // Save mode cannot select several files, so multiple is forced off there. The same flag sets
    // up the chooser and decides the shape of the answer.
    auto* pending = new Pending{reply, !saving && bool_arg(args, "multiple").value_or(false), false};
    gtk_file_chooser_set_select_multiple(chooser, pending->multiple);
    if (saving) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!directory) add_filters(chooser, args);
    if (auto path = string_arg(args, "defaultPath")) {
      set_default_path(chooser, *path, saving);
    } else if (directory) {
      // Left alone, the chooser opens on its "Recent" list: no folder shows
      // there, and its select button stays dead until the user browses
      // somewhere. The home folder is where the program may search anyway.
      gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // Connected before the dialog is shown, since showing returns at once and the answer comes
    // only through this signal.
    g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  void message(const Json& args, const ReplyFn& reply) {
    std::string kind = string_arg(args, "kind").value_or("info");
    std::string buttons = string_arg(args, "buttons").value_or("ok");
    GtkMessageType type = kind == "error" ? GTK_MESSAGE_ERROR : kind == "warning" ? GTK_MESSAGE_WARNING
                                                                                   : GTK_MESSAGE_INFO;
    // The text goes through "%s" so that a percent sign in it is printed and not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(host_.main_window(), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE,
                                               "%s", string_arg(args, "message")->c_str());
    if (auto title = string_arg(args, "title")) gtk_window_set_title(GTK_WINDOW(dialog), title->c_str());
    // An underscore in a label marks the next letter as its keyboard mnemonic, in the page's own
    // labels as well as in these fallbacks.
    auto label = [&](const char* key, const char* fallback) { return string_arg(args, key).value_or(fallback); };
    if (buttons == "yes_no") {
      gtk_dialog_add_button(GTK_DIALOG(dialog), label("cancelLabel", "_No").c_str(), GTK_RESPONSE_NO);
      gtk_dialog_add_button(GTK_DIALOG(dialog), label("okLabel", "_Yes").c_str(), GTK_RESPONSE_YES);
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
    } else {
      // An unknown value of buttons ends up here too and gives a single OK button.
      if (buttons == "ok_cancel")
        gtk_dialog_add_button(GTK_DIALOG(dialog), label("cancelLabel", "_Cancel").c_str(), GTK_RESPONSE_CANCEL);
      gtk_dialog_add_button(GTK_DIALOG(dialog), label("okLabel", "_OK").c_str(), GTK_RESPONSE_OK);
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    }
    auto* pending = new Pending{reply, false, true};
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
    gtk_widget_show(dialog);
  }

  PluginHost& host_;
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin(PluginHost& host) { return std::make_unique<DialogPlugin>(host); }

}  // namespace tb::desktop
