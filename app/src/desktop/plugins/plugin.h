// A plug-in of the desktop layer: one group of commands the page may call
// through the bridge as {"kind":"plugin","group":G,"command":C,"args":{...}}.
//
// The bridge checks the grant (and, for scoped commands, the URL) before it
// calls handle(); a plug-in replies exactly once, from any thread.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "main/configuration.h"
#include "main/dispatcher.h"

namespace tb::desktop {

// What the desktop layer offers its plug-ins.
class PluginHost {
 public:
  virtual ~PluginHost() = default;
  virtual const BuiltInConfiguration& configuration() const = 0;
  // The main window once it exists (null before).
  virtual GtkWindow* main_window() const = 0;
  // Runs `work` on the GTK main loop.
  virtual void run_on_main(std::function<void()> work) = 0;
  // Sends an event to the page.
  virtual void emit(const std::string& event, const Json& payload) = 0;
  // $XDG_CONFIG_HOME/tavelbrook and $XDG_DATA_HOME/tavelbrook (created on demand).
  virtual std::filesystem::path config_dir() const = 0;
  virtual std::filesystem::path data_dir() const = 0;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual const char* group() const = 0;
  // Runs on a worker thread, which the program's own commands share; work
  // that touches GTK goes through PluginHost::run_on_main, and work that
  // waits on a network peer through run_on_own_thread (support.h).
  virtual void handle(const std::string& command, const Json& args, ReplyFn reply) = 0;
  // The address a scoped call reaches, checked by the bridge against the
  // grant's scope before handle() runs; nullopt refuses the call. Most calls
  // name it in `url`; a plug-in whose later calls name an earlier request
  // answers with that request's address.
  virtual std::optional<std::string> call_url(const std::string& command, const Json& args) const {
    (void)command;
    auto it = args.find("url");
    if (it == args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  }

  // Life-cycle hooks, called on the main thread.
  virtual void window_created(GtkWindow*) {}
  virtual void window_closing(GtkWindow*) {}
  // URLs handed to the program (at start or from a second instance).
  virtual void urls_opened(const std::vector<std::string>&) {}
};

// The plug-ins in their registration order: dialogs, window state, key-value
// store, notifications, start at login, global shortcuts, deep links, HTTP
// client, updater, then the shell and window groups.
std::vector<std::unique_ptr<Plugin>> create_plugins(PluginHost& host);

}  // namespace tb::desktop
