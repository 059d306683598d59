// The command bridge between the page and the program.
//
// The page posts one JSON text per call to the script message handler
// "tavelbrook" and gets back the JSON text {"ok":true,"value":V} or
// {"ok":false,"error":E}, as the message of the promise's rejection (see
// main_loop_reply). A call is accepted only while the web view shows
// a page of the app's own origin. Every call runs on a worker thread; the
// answer is posted back to the main loop, which alone may reply.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "desktop/plugins/plugin.h"
#include "desktop/worker_pool.h"
#include "main/configuration.h"
#include "main/dispatcher.h"

namespace tb::desktop {

// A command the bridge answers itself before the dispatcher; returns false
// when `name` is not one of its own.
using ExtraCommand = std::function<bool(const std::string& name, const Json& args, ReplyFn reply)>;

class Bridge {
 public:
  Bridge(const BuiltInConfiguration& config, std::vector<std::unique_ptr<Plugin>>& plugins,
         DesktopServices& desktop);

  // Registers the message handler on `manager`; calls are then taken from
  // the web view given to attach_view.
  void attach(WebKitUserContentManager* manager);
  void attach_view(WebKitWebView* view) { view_ = view; }
  void set_extra_commands(ExtraCommand extra) { extra_ = std::move(extra); }

  // Sends an event to the page; callable from any thread.
  void emit(const std::string& event, const Json& payload);

  // Decodes one call and answers it through `reply` (on a worker thread).
  void handle(std::string_view text, ReplyFn reply);

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);

  const BuiltInConfiguration& config_;
  std::vector<std::unique_ptr<Plugin>>& plugins_;
  DesktopServices& desktop_;
  WorkerPool* workers_;
  WebKitWebView* view_ = nullptr;
  ExtraCommand extra_;
};

}  // namespace tb::desktop
