// The in-process engine with JavaScript semantics: JavaScriptCore's RegExp,
// run in a context of its own per compiled pattern.
//
// Pattern and subject reach the engine as JavaScript values, never as source
// text. JavaScript counts in UTF-16 units; offsets are mapped to UTF-8 bytes
// on the way in and out.
//
// JavaScriptCore answers "no match" when a search reaches its backtracking
// limit. A no-match that took long is therefore checked again with the
// pattern extended by an alternative that always matches at the end of the
// subject: if even that finds nothing, the engine gave up, and the search
// ends with an error instead of a silently wrong answer.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engines/in_process/match_record.h"

namespace tb {

class EcmascriptPattern {
 public:
  EcmascriptPattern(EcmascriptPattern&&) noexcept;
  EcmascriptPattern& operator=(EcmascriptPattern&&) noexcept;
  ~EcmascriptPattern();

  const GroupTable& groups() const;

  struct State;

 private:
  friend Result<EcmascriptPattern, RegexError> compile_ecmascript(std::string_view pattern,
                                                                  std::string_view flags);
  friend FindOutcome ecmascript_find_at(const EcmascriptPattern&, std::string_view, std::size_t,
                                        const TemplateRequest*);
  explicit EcmascriptPattern(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// `flags` as ecmascript_flags gives them (i, m, s, u, y); y is left to the
// caller's sticky loop. Failure: InvalidPattern "Invalid regex: " + the
// engine's text.
Result<EcmascriptPattern, RegexError> compile_ecmascript(std::string_view pattern,
                                                         std::string_view flags);

// A search the engine abandoned at its backtracking limit is Other.
FindOutcome ecmascript_find_at(const EcmascriptPattern& p, std::string_view subject,
                               std::size_t start, const TemplateRequest* tmpl = nullptr);

// Named groups of a JavaScript pattern in group order: index g - 1 holds
// group g's name, empty for an unnamed group. Exposed for tests.
std::vector<std::string> ecmascript_group_names(std::string_view pattern);

// The text of the error of a search abandoned at the engine's limit.
inline constexpr std::string_view kEcmascriptLimitMessage =
    "JavaScript engine gave up: the search reached its backtracking limit";

}  // namespace tb
