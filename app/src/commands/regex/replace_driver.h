// The replace driver: every match replaced by the expanded template.
#pragma once

#include <optional>
#include <string>

#include "commands/regex/match_types.h"

namespace tb {

ReplaceOutcome run_replace_regex(std::string pattern, std::string text, std::string flags,
                                 std::string replacement, std::optional<std::string> flavor);

}  // namespace tb
