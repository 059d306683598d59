/*
 * Compiles patterns through the Rust library's C interface and turns its raw results into the
 * core's types. The public compile functions pick an engine number and go through compile_rust,
 * which gives the handle to a RustPattern; a distinct wrapper type then marks the engine. A search
 * first has its subject checked as UTF-8, then fills spans_, from which build_match_record makes
 * the result. The searches are const but write to spans_ and the remembered subject, so one
 * pattern must not be searched by two threads at once.
 */
#include "engines/in_process/rust_engines.h"

#include "engines/in_process/rust/tb_rx.h"

namespace tb {
namespace {

// Copies the message before handing the original back to the library, because `text` is dead after
// that call. A null message becomes an empty string.
std::string take_error(char* text) {
  std::string out = text != nullptr ? text : "";
  tb_rx_string_free(text);
  return out;
}

}  // namespace

void RustPattern::Free::operator()(TbRx* rx) const { tb_rx_free(rx); }

RustPattern::RustPattern(TbRx* rx) : rx_(rx) {
  // The total includes group 0, the whole match, while table_.count leaves it out: a pattern with
  // two groups gives total 3 and count 2. The test for zero keeps the unsigned subtraction from
  // wrapping.
  const std::size_t total = tb_rx_group_count(rx);
  table_.count = total > 0 ? total - 1 : 0;
  for (std::size_t g = 1; g < total; ++g) {
    if (const char* name = tb_rx_group_name(rx, g)) {
      table_.named.emplace_back(name, g);
      table_.by_name.emplace(name, g);
    }
  }
  // A start and an end for each group, so total 3 needs six slots. The buffer is sized once here
  // and reused by each search.
  spans_.resize(2 * total);
}

Result<RustPattern, RegexError> compile_rust(int engine, std::string_view pattern) {
  char* error = nullptr;
  TbRx* rx = tb_rx_compile(engine, pattern.data(), pattern.size(), &error);
  if (rx == nullptr) return Err{regex_error_invalid_pattern(take_error(error))};
  return RustPattern(rx);
}

bool RustPattern::checked(std::string_view subject) const {
  if (subject.data() != checked_data_ || subject.size() != checked_size_) {
    if (tb_rx_valid_utf8(subject.data(), subject.size()) == 0) return false;
    checked_data_ = subject.data();
    checked_size_ = subject.size();
  }
  return true;
}

FindOutcome RustPattern::find_at(std::string_view subject, std::size_t start,
                                 const TemplateRequest* tmpl) const {
  if (!checked(subject)) return Err{regex_error_other("text is not valid UTF-8")};
  char* error = nullptr;
  const int found =
      tb_rx_find_at(rx_.get(), subject.data(), subject.size(), start, spans_.data(), &error);
  if (found < 0) return Err{regex_error_other(take_error(error))};
  if (found == 0) return std::optional<MatchRecord>{};
  // A match must have a span for group 0; a result without one is reported as an error before a
  // record is built from it.
  if (spans_[0] == kUnsetSpan) {
    return Err{regex_error_other("Captures returned without group 0")};
  }
  return std::optional<MatchRecord>{build_match_record(subject, spans_, table_, tmpl)};
}

bool RustPattern::has_line_form() const { return tb_rx_has_line_form(rx_.get()) != 0; }

Result<std::optional<std::size_t>, RegexError> RustPattern::line_form_find_at(
    std::string_view text, std::size_t start) const {
  if (!checked(text)) return Err{regex_error_other("text is not valid UTF-8")};
  std::size_t found = 0;
  if (tb_rx_line_form_find_at(rx_.get(), text.data(), text.size(), start, &found) == 0) {
    return std::optional<std::size_t>{};
  }
  return std::optional<std::size_t>{found};
}

namespace {

Result<BacktrackingPattern, RegexError> compile_backtracking_as(int engine,
                                                                std::string_view pattern) {
  auto p = compile_rust(engine, pattern);
  if (!p) return Err{std::move(p).error()};
  return BacktrackingPattern(std::move(p).value());
}

}  // namespace

Result<RustSyntaxPattern, RegexError> compile_rust_syntax(std::string_view pattern) {
  auto p = compile_rust(TB_RX_RUST_SYNTAX, pattern);
  if (!p) return Err{std::move(p).error()};
  return RustSyntaxPattern(std::move(p).value());
}

Result<BacktrackingPattern, RegexError> compile_backtracking(std::string_view pattern) {
  return compile_backtracking_as(TB_RX_BACKTRACKING, pattern);
}

Result<BacktrackingPattern, RegexError> compile_backtracking_for_lines(std::string_view pattern) {
  return compile_backtracking_as(TB_RX_BACKTRACKING_LINES, pattern);
}

FindOutcome rust_syntax_find_at(const RustSyntaxPattern& p, std::string_view subject,
                                std::size_t start, const TemplateRequest* tmpl) {
  return p.find_at(subject, start, tmpl);
}

FindOutcome backtracking_find_at(const BacktrackingPattern& p, std::string_view subject,
                                 std::size_t start, const TemplateRequest* tmpl) {
  return p.find_at(subject, start, tmpl);
}

bool backtracking_has_line_form(const BacktrackingPattern& p) { return p.has_line_form(); }

Result<std::optional<std::size_t>, RegexError> backtracking_find_in_lines(
    const BacktrackingPattern& p, std::string_view text, std::size_t start) {
  return p.line_form_find_at(text, start);
}

}  // namespace tb
