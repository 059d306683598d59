/*
 * Turns the byte spans an engine reports for one match into a record of copied texts, using one
 * bounds-checked lookup for named groups, numbered captures and the template alike.
 */
#include "engines/in_process/match_record.h"

#include "engines/in_process/replacement_template.h"

namespace tb {

MatchRecord build_match_record(std::string_view subject, const std::vector<std::size_t>& spans,
                               const GroupTable& table, const TemplateRequest* tmpl) {
  auto span_text = [&](std::size_t group) -> std::optional<std::string_view> {
    if (2 * group + 1 >= spans.size()) return std::nullopt;
    const std::size_t s = spans[2 * group];
    const std::size_t e = spans[2 * group + 1];
    if (s == kUnsetSpan || e == kUnsetSpan || s > e || e > subject.size()) return std::nullopt;
    return subject.substr(s, e - s);
  };

  MatchRecord record;
  // Group 0 is read unchecked, so `spans` must hold at least its two entries.
  record.start = spans[0];
  record.end = spans[1];
  for (const auto& [name, group] : table.named) {
    // emplace keeps the first text stored under a name, and a group without a text adds nothing,
    // so a shared name gets the alternative that took part.
    if (auto text = span_text(group)) record.groups.emplace(name, std::string(*text));
  }
  record.captures.reserve(table.count);
  // Unset groups still take a slot, which keeps group g at index g - 1.
  for (std::size_t g = 1; g <= table.count; ++g) {
    if (auto text = span_text(g)) {
      record.captures.emplace_back(std::string(*text));
    } else {
      record.captures.emplace_back(std::nullopt);
    }
  }
  if (tmpl != nullptr) {
    GroupByNumber by_number = [&](std::uint64_t n) -> std::optional<std::string_view> {
      // Compared in 64 bits before the cast, so a huge number from the template can't wrap round
      // to a real group.
      if (n > table.count) return std::nullopt;
      return span_text(static_cast<std::size_t>(n));
    };
    GroupByName by_name = [&](std::string_view name) -> std::optional<std::string_view> {
      if (name.empty()) return std::nullopt;
      auto it = table.by_name.find(std::string(name));
      if (it == table.by_name.end()) return std::nullopt;
      return span_text(it->second);
    };
    record.expansion = expand_replacement(tmpl->text, by_number, by_name, subject, record.start,
                                          record.end, tmpl->budget);
  }
  return record;
}

}  // namespace tb
