#include "group_names.h"

#include <unicode/ubrk.h>

#include <vector>

#include "regex_class.h"

namespace tb::swift {

namespace {

// The pattern as user-perceived characters (grapheme clusters): a "(" that
// carries a combining mark is one character and opens no group.
std::vector<std::u16string> characters(std::u16string_view s) {
  std::vector<std::u16string> out;
  UErrorCode st = U_ZERO_ERROR;
  UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", s.data(), static_cast<std::int32_t>(s.size()), &st);
  if (U_FAILURE(st)) {
    for (char16_t c : s) out.emplace_back(1, c);
    return out;
  }
  std::int32_t start = ubrk_first(it);
  for (std::int32_t end = ubrk_next(it); end != UBRK_DONE; start = end, end = ubrk_next(it))
    out.emplace_back(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  ubrk_close(it);
  return out;
}

}  // namespace

GroupNames scanGroupNames(std::u16string_view pattern) {
  const std::vector<std::u16string> ch = characters(pattern);
  const std::size_t n = ch.size();
  auto is = [&](std::size_t k, const char16_t* what) { return k < n && ch[k] == what; };
  // The name runs from `from` up to the next `close` (or the end); returns
  // the position after the closing character.
  auto take_name = [&](std::size_t from, const char16_t* close, std::string& name) {
    std::u16string units;
    std::size_t k = from;
    while (k < n && ch[k] != close) units += ch[k++];
    name = to_utf8(units);
    return k < n ? k + 1 : n;
  };

  GroupNames names;
  std::int32_t counter = 0;
  bool in_class = false;
  std::size_t i = 0;
  while (i < n) {
    if (is(i, u"\\") && i + 1 < n) {
      i += 2;
    } else if (in_class) {
      if (is(i, u"]")) in_class = false;
      ++i;
    } else if (is(i, u"[")) {
      in_class = true;
      ++i;
    } else if (!is(i, u"(")) {
      ++i;
    } else if (!is(i + 1, u"?")) {
      ++counter;
      ++i;
    } else if (is(i + 2, u"<") && i + 3 < n && !is(i + 3, u"=") && !is(i + 3, u"!")) {
      i = take_name(i + 3, u">", names[++counter]);
    } else if (is(i + 2, u"'")) {
      i = take_name(i + 3, u"'", names[++counter]);
    } else if (is(i + 2, u"P") && is(i + 3, u"<")) {
      i = take_name(i + 4, u">", names[++counter]);
    } else {
      ++i;  // look-around, non-capturing group, inline options: not counted
    }
  }
  return names;
}

std::optional<std::string> lookupGroupName(std::int32_t group, const GroupNames& names) {
  const auto it = names.find(group);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

}  // namespace tb::swift
