// The program's thin layer over Onigmo: flag letters to options, compiling a
// pattern in Ruby syntax over UTF-8, and collecting every match with its group
// spans and named groups. Nothing else in the program calls Onigmo.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct re_pattern_buffer;  // Onigmo's regex record, kept out of this header

namespace tb::ruby {

// Must run once before any other call: libruby sets up its encodings here.
void init_onigmo();

struct RubyFlags {
  bool ignore_case = false;  // i
  bool dot_all = false;      // m or s: in Ruby syntax the dot then matches a line feed
  bool extended = false;     // x
};

RubyFlags parse_flags(std::string_view flags);

class RubyRegex {
 public:
  RubyRegex(re_pattern_buffer* handle, int group_count) : handle_(handle), group_count_(group_count) {}
  RubyRegex(RubyRegex&& other) noexcept;
  RubyRegex& operator=(RubyRegex&&) = delete;
  RubyRegex(const RubyRegex&) = delete;
  ~RubyRegex();

  re_pattern_buffer* handle() const { return handle_; }
  int group_count() const { return group_count_; }

 private:
  re_pattern_buffer* handle_;
  int group_count_;
};

struct CompileError {
  std::string message;  // Onigmo's wording, at most 512 bytes
  int code = 0;         // Onigmo's error number, negative
  std::string text() const;
};

std::variant<RubyRegex, CompileError> compile_regex(std::string_view pattern, RubyFlags flags);

struct Span {
  std::size_t start;
  std::size_t end;
};

struct RubyMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  std::vector<std::optional<Span>> spans;  // group 1 first; empty where the group took no part
  std::map<std::string, Span> named;       // a name's first group, only when it took part
};

// A search that Onigmo could not carry out (as opposed to one that found no
// further match); it must reach the user instead of passing for "no match".
struct SearchError {
  std::string message;
};

// Every match, left to right, but no more than the desktop program's loops
// would take: the search stops where they would give up.
std::variant<std::vector<RubyMatch>, SearchError> find_all_matches(const RubyRegex& regex,
                                                                    std::string_view text);

// Whether find_all_matches stopped at that limit rather than at the end.
bool stopped_at_limit(const std::vector<RubyMatch>& matches, std::string_view text);

// Copies `bytes`, putting U+FFFD in place of each ill-formed UTF-8 sequence.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace tb::ruby
