// The Rust-syntax engine (Rust's regex crate) and the backtracking engine
// (fancy-regex, with look-around and back-references) as the core uses them.
//
// Both come from one static library with a C interface. The backtracking
// engine keeps its crate's limit of 1,000,000 backtracking steps: a
// catastrophic pattern ends its search with the crate's error instead of
// holding the command.
#pragma once

#include <memory>
#include <optional>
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
  bool has_line_form() const;
  Result<std::optional<std::size_t>, RegexError> line_form_find_at(std::string_view text,
                                                                   std::size_t start) const;

 private:
  struct Free {
    void operator()(TbRx* rx) const;
  };
  friend Result<RustPattern, RegexError> compile_rust(int engine, std::string_view pattern);
  explicit RustPattern(TbRx* rx);
  // Whether the subject is valid UTF-8, which the engines trust.
  bool checked(std::string_view subject) const;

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
// The same, with the pattern's line form for backtracking_find_in_lines.
Result<BacktrackingPattern, RegexError> compile_backtracking_for_lines(std::string_view pattern);

FindOutcome rust_syntax_find_at(const RustSyntaxPattern& p, std::string_view subject,
                                std::size_t start, const TemplateRequest* tmpl = nullptr);
// A run-time failure (the backtracking limit) is Other with the engine's text.
FindOutcome backtracking_find_at(const BacktrackingPattern& p, std::string_view subject,
                                 std::size_t start, const TemplateRequest* tmpl = nullptr);

// A search of a text of lines joined by line feeds that answers as if each
// line were searched alone, through the pattern's line form: `^` and `\A`
// read as line starts, `$` and `\z` as line ends, `.` and classes without the
// line feed. Where the pattern has word boundaries, look-around,
// back-references or atomic groups, a form without them finds the lines that
// may match, and each decides alone (look-around and the rest by the
// backtracking engine, as a line-by-line search calls it: its step limit,
// counted per line, ends a line's search as no match). Only patterns compiled
// for lines have one.
bool backtracking_has_line_form(const BacktrackingPattern& p);

// From `start`, a line's start: the start of the first match in line order
// that the pattern has in a line searched alone; none when no line from there
// has one or the pattern has no line form. Failure: the text is not UTF-8.
Result<std::optional<std::size_t>, RegexError> backtracking_find_in_lines(
    const BacktrackingPattern& p, std::string_view text, std::size_t start);

}  // namespace tb
