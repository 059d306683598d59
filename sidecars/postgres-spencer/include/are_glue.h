// The small library between UTF-8 text and the ARE engine: converts text to
// code points, compiles with the engine program's flag letters, and collects
// every match of a subject with its groups as UTF-8 byte offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <limits>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "are.h"

namespace are {

struct AreFlags {
  bool ignore_case = false;
  bool expanded = false;
  bool newline = false;
};

struct CompileError {
  std::string message;
  std::int32_t code = 0;
  // "Spencer ARE error N: message"
  std::string text() const;
};

struct AreMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> groups;
};

class CompiledAre {
 public:
  explicit CompiledAre(std::unique_ptr<regex_t> re) : re_(std::move(re)) {}
  CompiledAre(CompiledAre&&) noexcept = default;
  CompiledAre& operator=(CompiledAre&&) noexcept = default;
  ~CompiledAre();
  std::size_t group_count() const { return re_ ? re_->re_nsub : 0; }
  regex_t* raw() const { return re_.get(); }

 private:
  std::unique_ptr<regex_t> re_;
};

// An engine failure during a search (anything but "no match").
struct SearchError {
  std::int32_t code = 0;
  std::string message;
  std::string text() const;  // "Spencer ARE error N: message"
};

std::vector<chr> to_code_points(std::string_view text);
std::variant<CompiledAre, CompileError> compile_regex(std::string_view pattern, const AreFlags& flags);
// Every match in order, but no more than `max_matches`; an engine error stops
// the search and is returned in place of a shortened list.
std::variant<std::vector<AreMatch>, SearchError> find_all_matches(
    const CompiledAre& re, std::string_view subject,
    std::size_t max_matches = std::numeric_limits<std::size_t>::max());

// Message of an engine code, as pg_regerror gives it.
std::string error_message(int code);

}  // namespace are
