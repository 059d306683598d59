// The Rust-syntax engine (Rust's regex crate) and the backtracking engine
// (fancy-regex, with look-around and back-references) as the core uses them.
//
// Both come from one static library with a C interface. The backtracking
// engine keeps its crate's limit of 1,000,000 backtracking steps: a
// catastrophic pattern ends its search with the crate's error instead of
// holding the command.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engines/in_process/match_record.h"

struct TbRx;

namespace tb {

class RustPattern {
 public:
  RustPattern(RustPattern&&) noexcept = default;
  RustPattern& operator=(RustPattern&&) noexcept = default;
  ~RustPattern() = default;

  const GroupTable& groups() const { return table_; }
  FindOutcome find_at(std::string_view subject, std::size_t start,
                      const TemplateRequest* tmpl) const;
  bool stays_on_line() const;

 private:
  struct Free {
    void operator()(TbRx* rx) const;
  };
  friend Result<RustPattern, RegexError> compile_rust(int engine, std::string_view pattern);
  explicit RustPattern(TbRx* rx);

  std::unique_ptr<TbRx, Free> rx_;
  GroupTable table_;
  // The subject last checked for valid UTF-8: the engines trust the check, and
  // a request searches one subject many times.
  mutable const char* checked_data_ = nullptr;
  mutable std::size_t checked_size_ = 0;
  mutable std::vector<std::size_t> spans_;
};

// Distinct types so that a runner cannot be handed the other engine's pattern.
struct RustSyntaxPattern : RustPattern {
  explicit RustSyntaxPattern(RustPattern p) : RustPattern(std::move(p)) {}
};
struct BacktrackingPattern : RustPattern {
  explicit BacktrackingPattern(RustPattern p) : RustPattern(std::move(p)) {}
};

// Failure: InvalidPattern with the engine's own description, unchanged.
Result<RustSyntaxPattern, RegexError> compile_rust_syntax(std::string_view pattern);
Result<BacktrackingPattern, RegexError> compile_backtracking(std::string_view pattern);

FindOutcome rust_syntax_find_at(const RustSyntaxPattern& p, std::string_view subject,
                                std::size_t start, const TemplateRequest* tmpl = nullptr);
// A run-time failure (the backtracking limit) is Other with the engine's text.
FindOutcome backtracking_find_at(const BacktrackingPattern& p, std::string_view subject,
                                 std::size_t start, const TemplateRequest* tmpl = nullptr);

// True when every match of the pattern in a text of lines ending in a line
// feed lies within one line and is found there just as in the line searched
// alone: the pattern consumes no line feed, and asserts nothing but line
// anchors under m and word boundaries, which read the same at a line's edge
// as at the text's edge. Patterns that cannot be shown so answer false, as do
// those that need the backtracking machine, whose step limit counts over the
// whole text searched.
bool backtracking_stays_on_line(const BacktrackingPattern& p);

}  // namespace tb
