// The loops that drive an in-process engine's one-match runner over a whole
// subject: the find-all loop with its attempt budget, the sticky loop of the
// JavaScript-semantics engine, and the replace loop.
//
// A runner is called as run(position, template-or-null) and returns a
// FindOutcome; the loops never see which engine is behind it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/regex/match_types.h"
#include "engines/in_process/match_record.h"
#include "engines/in_process/pattern_prep.h"
#include "engines/in_process/rust_engines.h"

namespace tb {

inline constexpr std::string_view kNoExpansionMessage =
    "engine failed to populate replacement — internal contract violation";

inline MatchResult to_match_result(std::string_view subject, MatchRecord&& record,
                                   const std::string& note) {
  MatchResult m;
  m.match = std::string(subject.substr(record.start, record.end - record.start));
  m.index = record.start;
  m.groups = std::move(record.groups);
  m.captures = std::move(record.captures);
  m.engine_note = note;
  return m;
}

// Every match from the start of the subject. At most 10,000 attempts: one
// more is SafetyLimitExceeded ("Match"). With the adjacent-empty rule (the
// Rust-syntax engine's iteration), an empty match right where the previous
// non-empty match ended is skipped; it still counts as an attempt.
template <typename Runner>
TestOutcome budget_find_all(std::string_view subject, Runner&& run, const std::string& note,
                            bool adjacent_empty_rule) {
  std::vector<MatchResult> out;
  std::size_t pos = 0;
  std::uint64_t attempts_left = kSafetyLimit;
  bool have_last_end = false;
  std::size_t last_end = 0;
  while (pos <= subject.size()) {
    if (attempts_left == 0) return Err{regex_error_safety_limit("Match")};
    --attempts_left;
    FindOutcome found = run(pos, nullptr);
    if (!found) return Err{std::move(found).error()};
    if (!found.value()) break;
    MatchRecord& record = *found.value();
    const bool empty = record.start == record.end;
    const std::size_t start = record.start;
    const std::size_t end = record.end;
    const bool skip = adjacent_empty_rule && empty && have_last_end && start == last_end;
    if (!skip) {
      out.push_back(to_match_result(subject, std::move(record), note));
      if (!empty) {
        have_last_end = true;
        last_end = end;
      }
    }
    pos = empty ? next_char_boundary(subject, start) : end;
  }
  return out;
}

// JavaScript's sticky mode: each match must start where the previous one
// ended. Stops silently at 10,000 matches.
template <typename Runner>
TestOutcome sticky_find_all(std::string_view subject, Runner&& run, const std::string& note) {
  std::vector<MatchResult> out;
  std::size_t pos = 0;
  while (out.size() < kSafetyLimit) {
    FindOutcome found = run(pos, nullptr);
    if (!found) return Err{std::move(found).error()};
    if (!found.value() || found.value()->start != pos) break;
    MatchRecord& record = *found.value();
    const std::size_t end = record.end;
    const bool empty = record.start == end;
    out.push_back(to_match_result(subject, std::move(record), note));
    if (empty) {
      pos += pos < subject.size() ? next_char_boundary(subject, pos) - pos : 1;
    } else {
      pos = end;
    }
    if (pos > subject.size()) break;
  }
  return out;
}

// Every match replaced by the template expanded for it, empty matches right
// after a previous match included. At most 10,000 replacements and 10,000,000
// bytes of output; the output limit is also handed to each expansion, so no
// single expansion grows far past it.
template <typename Runner>
ReplaceOutcome replace_all(std::string_view subject, std::string_view tmpl, Runner&& run) {
  ReplaceResult r;
  std::size_t pos = 0;
  while (pos <= subject.size()) {
    if (r.count == kSafetyLimit) return Err{regex_error_safety_limit("Replacement")};
    const std::size_t room =
        r.result.size() < kOutputLimitBytes ? kOutputLimitBytes - r.result.size() : 0;
    const TemplateRequest request{tmpl, room};
    FindOutcome found = run(pos, &request);
    if (!found) return Err{std::move(found).error()};
    if (!found.value()) {
      r.result.append(subject.substr(pos));
      break;
    }
    MatchRecord& record = *found.value();
    if (!record.expansion) return Err{regex_error_other(std::string(kNoExpansionMessage))};
    r.result.append(subject.substr(pos, record.start - pos));
    r.result.append(*record.expansion);
    r.replacements.push_back(Replacement{record.start, record.end, std::move(*record.expansion)});
    if (r.result.size() > kOutputLimitBytes) return Err{regex_error_output_too_large()};
    if (record.start == record.end) {
      pos = next_char_boundary(subject, record.start);
      if (record.start < subject.size()) {
        r.result.append(subject.substr(record.start, pos - record.start));
      }
    } else {
      pos = record.end;
    }
    ++r.count;
  }
  if (r.result.size() > kOutputLimitBytes) return Err{regex_error_output_too_large()};
  return r;
}

// The backtracking engine's loops, as the file search and the fallbacks use them.
TestOutcome backtracking_find_all(const BacktrackingPattern& pattern, std::string_view subject,
                                  const std::string& note, bool adjacent_empty_rule);
ReplaceOutcome backtracking_replace_all(const BacktrackingPattern& pattern,
                                        std::string_view subject, std::string_view tmpl);

}  // namespace tb
