// The replacement-template language shared by the in-process engines:
// $-references to groups and to the text around the match, a few backslash
// escapes, and case conversion with \U, \L, \E, \u and \l. Expansion never
// fails: what it cannot resolve it drops or keeps literally.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tb {

// Group text by number (0 is the whole match) or by name; nullopt when the
// group does not exist or took no part. The views must outlive the call.
using GroupByNumber = std::function<std::optional<std::string_view>(std::uint64_t)>;
using GroupByName = std::function<std::optional<std::string_view>(std::string_view)>;

// Expands `tmpl` for the match [start, end) of `subject`. The result grows no
// further once it is longer than `budget` bytes, so a caller with an output
// limit learns that it was passed without the whole text being built.
std::string expand_replacement(std::string_view tmpl, const GroupByNumber& by_number,
                               const GroupByName& by_name, std::string_view subject,
                               std::size_t start, std::size_t end,
                               std::size_t budget = static_cast<std::size_t>(-1));

}  // namespace tb
