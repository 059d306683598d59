// What a one-match runner of an in-process engine hands back, and the shared
// step that turns an engine's group spans into it.
//
// Every engine reports a match as byte spans into the UTF-8 subject, one per
// group; the record then takes its texts from the subject itself, so the
// texts and offsets can never disagree.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "commands/regex/regex_error.h"
#include "core/result.h"

namespace tb {

inline constexpr std::size_t kUnsetSpan = static_cast<std::size_t>(-1);

struct MatchRecord {
  std::size_t start = 0;
  std::size_t end = 0;
  std::unordered_map<std::string, std::string> groups;
  std::vector<std::optional<std::string>> captures;
  // The template expanded for this match; present exactly when one was asked for.
  std::optional<std::string> expansion;
};

// A match, no match (nullopt), or the engine's failure.
using FindOutcome = Result<std::optional<MatchRecord>, RegexError>;

// A replacement template as a runner receives it. `budget` is the room left in
// the caller's output: an expansion stops growing once it passes it, so a long
// template over a long subject cannot build a huge text only to be refused.
struct TemplateRequest {
  std::string_view text;
  std::size_t budget = static_cast<std::size_t>(-1);
};

// The names of a pattern's groups as its engine defines them.
struct GroupTable {
  std::size_t count = 0;  // numbered groups 1..count
  // Name and group for the `groups` map of a match: a name is listed once per
  // group that may give its text (JavaScript lets alternatives share a name;
  // at most one of them takes part).
  std::vector<std::pair<std::string, std::size_t>> named;
  // The group a template's name reference means.
  std::unordered_map<std::string, std::size_t> by_name;
  // An empty name never refers to a group (names are never empty elsewhere).
};

// Builds the record from `spans` (start and end for groups 0..count, kUnsetSpan
// where a group took no part), expanding `tmpl` when given.
MatchRecord build_match_record(std::string_view subject, const std::vector<std::size_t>& spans,
                               const GroupTable& table, const TemplateRequest* tmpl);

}  // namespace tb
