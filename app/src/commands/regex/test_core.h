// The test core: every match of a pattern in a text, from the flavour's engine
// program or an in-process engine.
#pragma once

#include <optional>
#include <string>

#include "commands/regex/match_types.h"
#include "engines/engine_flavor.h"

namespace tb {

EngineFlavor choose_engine(const std::optional<std::string>& flavor);

TestOutcome run_test_regex(std::string pattern, std::string text, std::string flags,
                           std::optional<std::string> flavor);

}  // namespace tb
