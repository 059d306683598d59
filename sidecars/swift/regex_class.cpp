/*
 * Wraps a compiled ICU expression, with text and ranges in UTF-16 units and failures returned as
 * values. One loop drives ICU's search and hands each match to a callback that may stop it;
 * listing matches and replacing them are both built on that loop and differ in what they do with a
 * match and which limits they apply. The ICU handle holds the current text and search position, so
 * one object can run one search at a time, even though its search methods are const.
 */
#include "regex_class.h"

#include <unicode/uregex.h>
#include <unicode/ustring.h>

#include <utility>

#include "tavelbrook/result_limits.h"

namespace tb::swift {

namespace {

const UChar* units(std::u16string_view s) { return s.data(); }
std::int32_t length(std::u16string_view s) { return static_cast<std::int32_t>(s.size()); }

}  // namespace

// The byte count is a large enough buffer: no UTF-8 sequence gives more units than it has bytes,
// and four bytes give two units. A result that fills the buffer exactly brings a
// missing-terminator warning, which U_SUCCESS accepts; a real failure gives an empty string.
std::u16string to_utf16(std::string_view utf8) {
  std::u16string out(utf8.size(), u'\0');
  std::int32_t len = 0;
  UErrorCode st = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), length(out), &len, utf8.data(), static_cast<std::int32_t>(utf8.size()),
                       0xFFFD, nullptr, &st);
  out.resize(U_SUCCESS(st) ? static_cast<std::size_t>(len) : 0);
  return out;
}

std::string to_utf8(std::u16string_view utf16) {
  // A single unit needs at most three bytes, U+FFFD included, and a surrogate pair needs four for
  // its two units, so three bytes per unit is enough.
  std::string out(3 * utf16.size(), '\0');
  std::int32_t len = 0;
  UErrorCode st = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<std::int32_t>(out.size()), &len, units(utf16), length(utf16),
                     0xFFFD, nullptr, &st);
  out.resize(U_SUCCESS(st) ? static_cast<std::size_t>(len) : 0);
  return out;
}

std::variant<RegularExpression, std::string> RegularExpression::create(std::u16string_view pattern,
                                                                       std::uint32_t options) {
  std::uint32_t flags = 0;
  if (options & kCaseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options & kAllowCommentsAndWhitespace) flags |= UREGEX_COMMENTS;
  if (options & kDotMatchesLineSeparators) flags |= UREGEX_DOTALL;
  if (options & kAnchorsMatchLines) flags |= UREGEX_MULTILINE;
  UErrorCode st = U_ZERO_ERROR;
  UParseError where{};
  // ICU refuses a length of 0; the empty pattern, which the platform class
  // accepts, is given as an empty NUL-terminated text instead.
  URegularExpression* re = pattern.empty()
                               ? uregex_open(u"", -1, flags, &where, &st)
                               : uregex_open(units(pattern), length(pattern), flags, &where, &st);
  if (U_FAILURE(st)) {
    // The platform's wording, with ICU's reason and place after it.
    return "The value \u201C" + to_utf8(pattern) + "\u201D is invalid. (" + u_errorName(st) +
           " at offset " + std::to_string(where.offset) + ")";
  }
  // ICU does not count group 0, the whole match, so a search reads one range more than this
  // number.
  const std::int32_t groups = uregex_groupCount(re, &st);
  return RegularExpression(re, U_SUCCESS(st) ? groups : 0);
}

// A name ICU does not know comes back as a failure, which here means no such group. This drops
// lookalike names that the scan of the pattern text picks up. The status is local, so a failed
// lookup does not affect a later search.
std::optional<std::int32_t> RegularExpression::group_number(std::u16string_view name) const {
  UErrorCode st = U_ZERO_ERROR;
  const std::int32_t n = uregex_groupNumberFromName(re_, units(name), length(name), &st);
  if (U_FAILURE(st)) return std::nullopt;
  return n;
}

// The source gives up its handle, so just one destructor closes it.
RegularExpression::RegularExpression(RegularExpression&& other) noexcept
    : re_(std::exchange(other.re_, nullptr)), groups_(other.groups_) {}

RegularExpression::~RegularExpression() {
  if (re_ != nullptr) uregex_close(re_);
}

// The outcome is monostate when the text was searched to its end, a string when ICU failed, and
// LimitReached when the callback stopped the loop. Setting the text also puts the search back at
// the start, so the object can be used again. ICU keeps a pointer to the text, which must
// therefore outlive the loop.
std::variant<std::monostate, std::string, LimitReached> RegularExpression::each_match(
    std::u16string_view text, const std::function<std::optional<LimitReached>(CheckingResult&&)>& take) const {
  UErrorCode st = U_ZERO_ERROR;
  // Explicit lengths: a NUL in the text is an ordinary character.
  uregex_setText(re_, units(text), length(text), &st);
  // findNext returns false both for no further match and for a failure; the status tells them
  // apart after the loop.
  while (U_SUCCESS(st) && uregex_findNext(re_, &st) && U_SUCCESS(st)) {
    CheckingResult r;
    r.ranges.reserve(static_cast<std::size_t>(groups_) + 1);
    for (std::int32_t g = 0; g <= groups_ && U_SUCCESS(st); ++g) {
      const std::int32_t start = uregex_start(re_, g, &st);
      const std::int32_t end = uregex_end(re_, g, &st);
      // ICU gives -1 for a group that took no part. It still gets an entry, so ranges[g] is group
      // g. Otherwise the exclusive end becomes a length: start 3 and end 7 give Range{3, 4}.
      r.ranges.push_back(start < 0 ? Range{} : Range{start, end - start});
    }
    // Leaves before a half-filled record can reach the callback.
    if (U_FAILURE(st)) break;
    if (auto stop = take(std::move(r))) return *stop;
  }
  // A search that stopped on a failure (a full backtracking stack) is not a
  // complete answer and must not pass for one.
  if (U_FAILURE(st)) return std::string(u_errorName(st));
  return std::monostate{};
}

namespace {

// Nothing can follow an empty match at the end of the text, so the limit check is told that this
// match is the last one possible.
bool empty_at_end(const CheckingResult& m, std::u16string_view text) {
  return m.ranges[0].length == 0 && static_cast<std::size_t>(m.ranges[0].location) == text.size();
}

// UTF-8 length of UTF-16 units, each half of a pair counted as two bytes.
std::size_t utf8_length(std::u16string_view units) {
  // Counting two for each half gives a pair the four bytes it takes: "a", "€" and one pair make 1
  // + 3 + 4 = 8.
  std::size_t n = 0;
  for (const char16_t u : units) n += u < 0x80 ? 1 : (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF)) ? 2 : 3;
  return n;
}

}  // namespace

std::variant<std::vector<CheckingResult>, std::string, LimitReached> RegularExpression::matches(
    std::u16string_view text) const {
  std::vector<CheckingResult> found;
  auto outcome = each_match(text, [&](CheckingResult&& m) -> std::optional<LimitReached> {
    // Must be worked out before the record is moved away.
    const bool last_possible = empty_at_end(m, text);
    found.push_back(std::move(m));
    if (sidecar::past_result_limit(found.size(), last_possible)) return LimitReached{sidecar::kMatchLimitMessage};
    return std::nullopt;
  });
  if (auto* err = std::get_if<std::string>(&outcome)) return std::move(*err);
  if (auto* stop = std::get_if<LimitReached>(&outcome)) return *stop;
  return found;
}

std::variant<std::u16string, std::string, LimitReached> RegularExpression::replace_matches(
    std::u16string_view text, std::u16string_view tmpl) const {
  std::u16string out;
  std::size_t out_bytes = 0;  // the UTF-8 length of `out`
  std::size_t pos = 0;
  std::size_t replaced = 0;
  auto append = [&](std::u16string_view piece) {
    out.append(piece);
    out_bytes += utf8_length(piece);
  };
  auto outcome = each_match(text, [&](CheckingResult&& m) -> std::optional<LimitReached> {
    const auto start = static_cast<std::size_t>(m.ranges[0].location);
    // Copies the gap since the previous match, then the expansion. With \d+ and the template <$0>,
    // "a1b22" grows as "a", "<1>", "b", "<22>".
    append(text.substr(pos, start - pos));
    append(expand_template(tmpl, m, text, groups_));
    // Checked at each match, so the output passes the limit by at most one gap and one expansion
    // before the search stops.
    if (out_bytes > sidecar::kOutputLimitBytes) return LimitReached{sidecar::kOutputLimitMessage};
    pos = start + static_cast<std::size_t>(m.ranges[0].length);
    if (sidecar::past_result_limit(++replaced, empty_at_end(m, text)))
      return LimitReached{sidecar::kReplacementLimitMessage};
    return std::nullopt;
  });
  if (auto* err = std::get_if<std::string>(&outcome)) return std::move(*err);
  if (auto* stop = std::get_if<LimitReached>(&outcome)) return *stop;
  // Adds what follows the last match; if nothing matched, pos is still 0 and the whole text is
  // copied unchanged.
  append(text.substr(pos));
  if (out_bytes > sidecar::kOutputLimitBytes) return LimitReached{sidecar::kOutputLimitMessage};
  return out;
}

std::u16string expand_template(std::u16string_view tmpl, const CheckingResult& match,
                               std::u16string_view text, std::int32_t group_count) {
  auto is_digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  std::u16string out;
  std::size_t i = 0;
  while (i < tmpl.size()) {
    const char16_t c = tmpl[i];
    // A backslash makes the next unit literal, so \$1 gives $1. A backslash at the very end, or a
    // $ with no digit after it, is copied as it stands.
    if (c == u'\\' && i + 1 < tmpl.size()) {
      out.push_back(tmpl[i + 1]);
      i += 2;
    } else if (c == u'$' && i + 1 < tmpl.size() && is_digit(tmpl[i + 1])) {
      std::int32_t n = tmpl[i + 1] - u'0';
      i += 2;
      // Further digits are taken while the number still names an existing group. With 3 groups $12
      // is group 1 followed by a plain 2; with 12 groups it is group 12.
      while (i < tmpl.size() && is_digit(tmpl[i]) && n * 10 + (tmpl[i] - u'0') <= group_count) {
        n = n * 10 + (tmpl[i] - u'0');
        ++i;
      }
      // The first digit is taken unchecked, so $5 with 3 groups gets here and adds nothing.
      if (n <= group_count && static_cast<std::size_t>(n) < match.ranges.size()) {
        const Range r = match.ranges[static_cast<std::size_t>(n)];
        if (r.location != kNotFound)
          out.append(text.substr(static_cast<std::size_t>(r.location), static_cast<std::size_t>(r.length)));
      }
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace tb::swift
