// The command dispatcher: the single native entry point of the interface.
//
// A call names a command and carries a JSON object of arguments; the answer is
// one JSON success value or one JSON failure value (a RegexError object or a
// message string, fixed per command). Nothing here knows about windows: the
// few commands that need the desktop reach it through DesktopServices.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/json.h"

namespace tb {

struct Reply {
  bool ok = false;
  Json value;
};

using ReplyFn = std::function<void(Reply)>;

// The JSON text the page receives for a reply: {"ok":true,"value":V} or
// {"ok":false,"error":E}, written straight from the value.
std::string reply_text(const Reply& reply);

// What only the desktop program can do for a command.
class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // Runs set_menu_strings as an asynchronous task: decodes `args`, rebuilds
  // and installs the menu bar, and replies when done (from any thread).
  virtual void set_menu_strings(Json args, ReplyFn reply) = 0;
};

struct InvokeCall {
  std::string name;
  Json args;
  DesktopServices* desktop = nullptr;  // null outside the desktop program
};

// Returns false for an unknown command name (the caller then answers with
// command_not_found); otherwise owns the reply and calls `reply` exactly once.
bool invoke_handler(InvokeCall call, ReplyFn reply);

// "Command NAME not found".
std::string command_not_found(const std::string& name);

// Runs a call to its end on this thread; nullopt for an unknown command.
// set_menu_strings without a desktop replies with a message.
std::optional<Reply> invoke_blocking(InvokeCall call);

}  // namespace tb
