// How a request's flags reach the engines, and where a search goes on after an
// empty match.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tb {

// The pattern with its flags as a leading inline group, for the engines that
// take flags inside the pattern (backtracking, Rust syntax, PCRE2): i, m, s
// and x are kept, U only for the go, re2 and elixir flavours, everything else
// dropped; for ruby m becomes s and m is always added.
std::string inline_flag_prefix(std::string_view pattern, std::string_view flags,
                               const std::optional<std::string>& flavor);

// The letters i, m, s, u and y, in order, duplicates kept.
std::string ecmascript_flags(std::string_view flags);

// The first character start after `position`; past the end of the subject
// (length + 1 at the end), which ends a search loop.
std::size_t next_char_boundary(std::string_view subject, std::size_t position);

}  // namespace tb
