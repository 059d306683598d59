// The limits of the desktop program's own search loops, kept by the engine
// programs as well, so that a runaway search ends the same way whichever
// engine answers: the engine stops at once and replies with one of these
// messages, which the desktop program turns into its typed errors.
#pragma once

#include <cstddef>
#include <string_view>

namespace tb::sidecar {

inline constexpr std::size_t kMatchLimit = 10000;
inline constexpr std::size_t kReplacementLimit = 10000;
inline constexpr std::size_t kOutputLimitBytes = 10000000;

inline constexpr std::string_view kMatchLimitMessage = "SafetyLimitExceeded: Match 10000";
inline constexpr std::string_view kReplacementLimitMessage = "SafetyLimitExceeded: Replacement 10000";
inline constexpr std::string_view kOutputLimitMessage = "OutputTooLarge: 10000000";

// Whether a search that has just found (or replaced) its `found`-th match
// would go on to an attempt past the limit. The loops try again from after
// every match while the position is still within the text, so only an empty
// match at the very end of the text lets the 10,000th match end the search.
inline bool past_result_limit(std::size_t found, bool empty_at_end) {
  return found >= kMatchLimit && !empty_at_end;
}

}  // namespace tb::sidecar
