// A plug-in of the desktop layer: one group of commands the page may call
// through the bridge as {"kind":"plugin","group":G,"command":C,"args":{...}}.
//
// The bridge checks the grant (and, for scoped commands, the URL) before it
// calls handle(); a plug-in replies exactly once, from any thread.
#pragma once

#include <string>

#include "core/json.h"
#include "main/dispatcher.h"

namespace tb::desktop {

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual const char* group() const = 0;
  // Commands run on a worker thread; a plug-in that must touch GTK hands its
  // work to the main loop itself.
  virtual void handle(const std::string& command, const Json& args, ReplyFn reply) = 0;
};

}  // namespace tb::desktop
