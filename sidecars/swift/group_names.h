// The platform class reports group ranges but not group names, so names are
// found in the pattern text. A name that only looks like one (inside a
// comment, a quoted run \Q…\E or a class) must not be attached to a group,
// and the engine alone knows where its groups are: so every name the pattern
// text holds is put to the compiled expression, which says which group, if
// any, carries it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tb::swift {

using GroupNames = std::map<std::int32_t, std::string>;  // group number to name

// `number_of` gives the number of the group that carries a name, or none.
GroupNames scanGroupNames(std::u16string_view pattern,
                          const std::function<std::optional<std::int32_t>(std::u16string_view)>& number_of);
std::optional<std::string> lookupGroupName(std::int32_t group, const GroupNames& names);

}  // namespace tb::swift
