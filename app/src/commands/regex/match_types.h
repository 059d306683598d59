// The results of test and replace as they go back to the interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "commands/regex/regex_error.h"
#include "core/json.h"
#include "core/result.h"

namespace tb {

struct MatchResult {
  std::string match;
  std::uint64_t index = 0;
  std::unordered_map<std::string, std::string> groups;
  std::vector<std::optional<std::string>> captures;
  std::string engine_note;

  bool operator==(const MatchResult&) const = default;
};

struct Replacement {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string text;

  bool operator==(const Replacement&) const = default;
};

struct ReplaceResult {
  std::string result;
  std::uint64_t count = 0;
  std::vector<Replacement> replacements;

  bool operator==(const ReplaceResult&) const = default;
};

using TestOutcome = Result<std::vector<MatchResult>, RegexError>;
using ReplaceOutcome = Result<ReplaceResult, RegexError>;

// Fields in the order match, index, groups, captures, engine_note.
Json to_json(const MatchResult& m);
Json to_json(const std::vector<MatchResult>& matches);
// Fields result, count, replacements; each replacement is [start, end, text].
Json to_json(const ReplaceResult& r);

}  // namespace tb
