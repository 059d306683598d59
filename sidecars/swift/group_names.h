// The platform class reports group ranges but not group names, so names are
// found by scanning the pattern text. The scan walks user-perceived
// characters and knows escapes, classes and the forms (?<name> (?'name'
// (?P<name>; it does not know comments, quoting or nested classes, so in such
// patterns its numbering can differ from the engine's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tb::swift {

using GroupNames = std::map<std::int32_t, std::string>;  // group number to name

GroupNames scanGroupNames(std::u16string_view pattern);
std::optional<std::string> lookupGroupName(std::int32_t group, const GroupNames& names);

}  // namespace tb::swift
