#include "group_names.h"

#include "regex_class.h"

namespace tb::swift {

namespace {

bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool is_ascii_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

GroupNames scanGroupNames(std::u16string_view pattern,
                          const std::function<std::optional<std::int32_t>(std::u16string_view)>& number_of) {
  // Every "(?<" followed by a name in the engine's spelling (an ASCII letter,
  // then letters and digits) and ">" is a candidate, wherever it stands.
  GroupNames names;
  for (std::size_t at = pattern.find(u"(?<"); at != std::u16string_view::npos;
       at = pattern.find(u"(?<", at + 1)) {
    const std::size_t from = at + 3;
    std::size_t end = from;
    if (end >= pattern.size() || !is_ascii_letter(pattern[end])) continue;
    while (end < pattern.size() && (is_ascii_letter(pattern[end]) || is_ascii_digit(pattern[end]))) ++end;
    if (end >= pattern.size() || pattern[end] != u'>') continue;
    const std::u16string_view name = pattern.substr(from, end - from);
    if (const auto number = number_of(name)) names[*number] = to_utf8(name);
  }
  return names;
}

std::optional<std::string> lookupGroupName(std::int32_t group, const GroupNames& names) {
  const auto it = names.find(group);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

}  // namespace tb::swift
