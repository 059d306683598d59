// A small stand-in for the platform's regular-expression class on a system
// that lacks it: the same engine underneath (ICU), the class's options, its
// UTF-16 ranges with a not-found location for groups that took no part, and
// its template rules ($0-$9 and backslash escapes), which differ from ICU's
// own replacement syntax and are therefore expanded here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct URegularExpression;

namespace tb::swift {

// The class's option values, as the flag letters select them.
enum Option : std::uint32_t {
  kCaseInsensitive = 1,
  kAllowCommentsAndWhitespace = 2,
  kDotMatchesLineSeparators = 8,
  kAnchorsMatchLines = 16,
};

constexpr std::int32_t kNotFound = -1;

struct Range {
  std::int32_t location = kNotFound;  // in UTF-16 code units
  std::int32_t length = 0;
};

// One match: range 0 is the whole match, range k group k.
struct CheckingResult {
  std::vector<Range> ranges;
};

// A search or replacement ended at one of the desktop program's limits; the
// message says which.
struct LimitReached {
  std::string_view message;
};

class RegularExpression {
 public:
  // On failure, the description of why the pattern is refused.
  static std::variant<RegularExpression, std::string> create(std::u16string_view pattern,
                                                             std::uint32_t options);
  RegularExpression(RegularExpression&& other) noexcept;
  RegularExpression& operator=(RegularExpression&&) = delete;
  ~RegularExpression();

  std::int32_t capture_groups() const { return groups_; }

  // The number of the group the engine gave this name, or none.
  std::optional<std::int32_t> group_number(std::u16string_view name) const;

  // Every non-overlapping match, left to right; on failure ICU's error name.
  std::variant<std::vector<CheckingResult>, std::string, LimitReached> matches(
      std::u16string_view text) const;

  // Every match replaced by the template's expansion; on failure ICU's error name.
  std::variant<std::u16string, std::string, LimitReached> replace_matches(std::u16string_view text,
                                                                          std::u16string_view tmpl) const;

 private:
  RegularExpression(URegularExpression* re, std::int32_t groups) : re_(re), groups_(groups) {}
  // Hands each match to `take` until it returns a limit or the search ends;
  // on failure ICU's error name.
  std::variant<std::monostate, std::string, LimitReached> each_match(
      std::u16string_view text, const std::function<std::optional<LimitReached>(CheckingResult&&)>& take) const;
  URegularExpression* re_;
  std::int32_t groups_;
};

// The template rules: $ and a digit names a group (further digits join while
// the number stays within the group count; $0 is the whole match; a group that
// took no part or does not exist gives nothing); a backslash takes the next
// character literally; any other $ is itself.
std::u16string expand_template(std::u16string_view tmpl, const CheckingResult& match,
                               std::u16string_view text, std::int32_t group_count);

std::u16string to_utf16(std::string_view utf8);
std::string to_utf8(std::u16string_view utf16);  // lone surrogates become U+FFFD

}  // namespace tb::swift
