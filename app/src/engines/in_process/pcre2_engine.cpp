/*
 * Compiles a pattern once with PCRE2 and then runs single searches against it, each from a given
 * byte offset. The pattern object owns the compiled code and holds the group table that
 * compilation reads out of it; a search uses both to turn PCRE2's offset vector into spans for
 * build_match_record. Match data and context are created and freed within each search, so a search
 * leaves the pattern object unchanged.
 */
#include "engines/in_process/pcre2_engine.h"

// pcre2.h needs the width before it is included; with 8 the unsuffixed names mean the 8-bit
// library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>
#include <utility>
#include <vector>

namespace tb {
namespace {

std::string error_text(int code) {
  PCRE2_UCHAR buf[256];
  const int n = pcre2_get_error_message(code, buf, sizeof buf);
  if (n < 0) return "unknown error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

pcre2_code* code_of(void* p) { return static_cast<pcre2_code*>(p); }

}  // namespace

// The source is left with a null code, which pcre2_code_free accepts, so the compiled pattern is
// freed exactly once.
Pcre2Pattern::Pcre2Pattern(Pcre2Pattern&& o) noexcept
    : code_(std::exchange(o.code_, nullptr)), jit_(o.jit_), table_(std::move(o.table_)) {}

Pcre2Pattern& Pcre2Pattern::operator=(Pcre2Pattern&& o) noexcept {
  // Without this test a self-assignment would free the code and then keep the dangling pointer.
  if (this != &o) {
    pcre2_code_free(code_of(code_));
    code_ = std::exchange(o.code_, nullptr);
    jit_ = o.jit_;
    table_ = std::move(o.table_);
  }
  return *this;
}

Pcre2Pattern::~Pcre2Pattern() { pcre2_code_free(code_of(code_)); }

Result<Pcre2Pattern, RegexError> compile_pcre2(std::string_view pattern) {
  pcre2_compile_context* ccontext = pcre2_compile_context_create(nullptr);
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error_code,
                                   &error_offset, ccontext);
  pcre2_compile_context_free(ccontext);
  if (code == nullptr) {
    return Err{regex_error_invalid_pattern("Invalid regex: PCRE2: error compiling pattern at offset " +
                                           std::to_string(error_offset) + ": " +
                                           error_text(error_code))};
  }
  // From here the pattern owns the code, so the error return below frees it through the
  // destructor.
  Pcre2Pattern p;
  p.code_ = code;
  // Without JIT the interpreter matches the same; a failure here only costs speed.
  p.jit_ = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;

  uint32_t name_count = 0, entry_size = 0, capture_count = 0;
  PCRE2_SPTR name_table = nullptr;
  int rc = pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &name_count);
  if (rc == 0) rc = pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  if (rc == 0) rc = pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &name_table);
  if (rc == 0) rc = pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &capture_count);
  if (rc != 0) {
    return Err{regex_error_invalid_pattern("Invalid regex: PCRE2: error getting info: " +
                                           error_text(rc))};
  }
  p.table_.count = capture_count;
  // Entries: a two-byte big-endian group number, the name, a zero byte. Where
  // (?J) lets a name recur, the entry that comes last wins.
  for (uint32_t i = 0; i < name_count; ++i) {
    // Entries have one fixed width, set by the longest name. A number stored as the bytes 1 and 2
    // is group 1 * 256 + 2 = 258.
    PCRE2_SPTR entry = name_table + static_cast<std::size_t>(i) * entry_size;
    const std::size_t group = (static_cast<std::size_t>(entry[0]) << 8) | entry[1];
    p.table_.by_name[std::string(reinterpret_cast<const char*>(entry + 2))] = group;
  }
  for (const auto& [name, group] : p.table_.by_name) p.table_.named.emplace_back(name, group);
  return p;
}

FindOutcome pcre2_find_at(const Pcre2Pattern& p, std::string_view subject, std::size_t start,
                          const TemplateRequest* tmpl) {
  pcre2_code* code = code_of(p.code_);
  pcre2_match_context* mcontext = pcre2_match_context_create(nullptr);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  // The whole subject is passed along with `start`, not a cut-off tail, so lookbehind and \b can
  // see the text before it and offsets count from the subject's beginning.
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                             start, 0, data, mcontext);
  FindOutcome out = std::optional<MatchRecord>{};
  if (rc == PCRE2_ERROR_NOMATCH) {
    // no match
  } else if (rc < 0) {
    out = Err{regex_error_other("pcre2 match error: PCRE2: error matching: " + error_text(rc))};
  } else {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    const uint32_t pairs = pcre2_get_ovector_count(data);
    if (pairs == 0 || ovector[0] == PCRE2_UNSET) {
      out = Err{regex_error_other("pcre2 captures returned without group 0")};
    } else {
      // Pairs past the result count took no part, whatever the vector holds.
      std::vector<std::size_t> spans(2 * (p.table_.count + 1), kUnsetSpan);
      // rc is one more than the highest group that matched. For (a)|(b), a match of "a" gives 2,
      // so group 2 is not read; a match of "b" gives 3, with group 1 in range but unset, which the
      // test in the loop skips.
      const std::size_t used = std::min<std::size_t>(static_cast<std::size_t>(rc), pairs);
      for (std::size_t g = 0; g < used && g <= p.table_.count; ++g) {
        if (ovector[2 * g] == PCRE2_UNSET) continue;
        spans[2 * g] = ovector[2 * g];
        spans[2 * g + 1] = ovector[2 * g + 1];
      }
      out = std::optional<MatchRecord>{build_match_record(subject, spans, p.table_, tmpl)};
    }
  }
  // The record holds copies, so the offset vector can go now; every outcome above reaches these
  // two frees.
  pcre2_match_data_free(data);
  pcre2_match_context_free(mcontext);
  return out;
}

}  // namespace tb
