/*
 * Rewrites request flags into the form an engine accepts, and finds the next UTF-8 character start
 * so that a search can step past an empty match.
 */
#include "engines/in_process/pattern_prep.h"

#include <algorithm>

#include "engines/engine_flavor.h"

namespace tb {

std::string inline_flag_prefix(std::string_view pattern, std::string_view flags,
                               const std::optional<std::string>& flavor) {
  const std::optional<std::string> lower =
      flavor ? std::optional<std::string>(unicode_lower(*flavor)) : std::nullopt;
  const bool ruby = lower && *lower == "ruby";
  const bool takes_ungreedy = lower && (*lower == "go" || *lower == "re2" || *lower == "elixir");

  std::string kept;
  for (char c : flags) {
    if (c == 'm' && lower) {
      // Ruby's m is what the others call s (dot matches a line feed); its ^
      // and $ always work per line, hence the m added below.
      kept.push_back(ruby ? 's' : 'm');
    } else if (c == 'i' || c == 'm' || c == 's' || c == 'x') {
      kept.push_back(c);
    } else if (c == 'U' && takes_ungreedy) {
      kept.push_back(c);
    }
  }
  // The m of the request has become s by now, so ruby with "m" gives "(?sm)" and with "i" gives
  // "(?im)".
  if (ruby && kept.find('m') == std::string::npos) kept.push_back('m');
  if (kept.empty()) return std::string(pattern);
  std::string out = "(?" + kept + ")";
  out.append(pattern);
  return out;
}

std::string ecmascript_flags(std::string_view flags) {
  std::string kept;
  for (char c : flags) {
    if (c == 'i' || c == 'm' || c == 's' || c == 'u' || c == 'y') kept.push_back(c);
  }
  return kept;
}

// Continuation bytes (0x80 to 0xBF) are skipped, so in valid UTF-8 the result never lies inside a
// character. In the three bytes of "aé", position 1 finds only a continuation byte at 2 and gives
// 3; position 3 gives 4.
std::size_t next_char_boundary(std::string_view subject, std::size_t position) {
  for (std::size_t i = position + 1; i < subject.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(subject[i]);
    if (b < 0x80 || b > 0xBF) return i;
  }
  return std::max(subject.size(), position + 1);
}

}  // namespace tb
