// The in-process PCRE2 engine: 8-bit library, UTF with Unicode properties,
// invalid UTF-8 tolerated in the subject, JIT when the platform allows it.
// PCRE2's own match and depth limits bound a catastrophic search.
#pragma once

#include <memory>
#include <string_view>

#include "engines/in_process/match_record.h"

namespace tb {

class Pcre2Pattern {
 public:
  Pcre2Pattern(Pcre2Pattern&&) noexcept;
  Pcre2Pattern& operator=(Pcre2Pattern&&) noexcept;
  ~Pcre2Pattern();

  const GroupTable& groups() const { return table_; }
  bool jit() const { return jit_; }

 private:
  friend Result<Pcre2Pattern, RegexError> compile_pcre2(std::string_view pattern);
  friend FindOutcome pcre2_find_at(const Pcre2Pattern&, std::string_view, std::size_t,
                                   const TemplateRequest*);
  Pcre2Pattern() = default;

  void* code_ = nullptr;  // pcre2_code_8
  bool jit_ = false;
  GroupTable table_;
};

// Failure: InvalidPattern "Invalid regex: PCRE2: error compiling pattern at
// offset N: TEXT".
Result<Pcre2Pattern, RegexError> compile_pcre2(std::string_view pattern);

// A failed match call other than no match is Other "pcre2 match error: PCRE2:
// error matching: TEXT".
FindOutcome pcre2_find_at(const Pcre2Pattern& p, std::string_view subject, std::size_t start,
                          const TemplateRequest* tmpl = nullptr);

}  // namespace tb
