// The engine process host as the rest of the core sees it: whether a kind's
// engine program is present, and one test or replace exchange with it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "commands/regex/match_types.h"
#include "engines/engine_flavor.h"

namespace tb {

// One request of the engine line protocol.
struct SidecarRequest {
  std::string op;  // "test" or "replace"
  std::string pattern;
  std::string flags;
  std::string text;
  std::optional<std::string> replacement;  // replace requests only
  std::optional<std::string> flavor;       // as the interface named it
};

// Whether the kind's engine program is present (cached per kind for the run).
// Kinds 0 to 16 only.
bool sidecar_available(EngineFlavor kind);

// Send one test request to the kind's engine program (starting it on first
// use) and map its reply; matches are noted "authentic-" + label.
TestOutcome sidecar_test(EngineFlavor kind, const SidecarRequest& request);

// The same for a replace request.
ReplaceOutcome sidecar_replace(EngineFlavor kind, const SidecarRequest& request);

// The process id of the kind's running engine program, if one is running.
// For diagnostics and tests.
std::optional<pid_t> sidecar_running_pid(EngineFlavor kind);

}  // namespace tb
