// The test core: every match of a pattern in a text, from the flavour's engine
// program or an in-process engine.
#pragma once

#include <optional>
#include <string>

#include "commands/regex/match_types.h"
#include "engines/engine_flavor.h"

namespace tb {

// Whether the interpreter that a script-runner engine program (R, Elixir,
// Dart) runs is on this machine, found the way that program finds it; true
// for every other kind. Looked up anew on each call.
bool interpreter_found(EngineFlavor kind);

// Whether requests of an engine-program kind go to its program: the program
// is present and, for a script runner, so is its interpreter. Without it the
// runner could only answer that the interpreter is missing, so the flavour
// takes its in-process fallback and is not shown as its own engine. The
// answer is kept for the run, like the program's own presence.
bool engine_program_ready(EngineFlavor kind);

EngineFlavor choose_engine(const std::optional<std::string>& flavor);

TestOutcome run_test_regex(std::string pattern, std::string text, std::string flags,
                           std::optional<std::string> flavor);

}  // namespace tb
