// Two passes: the first reads the template into text segments and case
// markers (group texts are views into the subject, so nothing large is copied
// here); the second applies the case markers while writing the output, which
// is where a budget can stop the growth.
#include "engines/in_process/replacement_template.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <vector>

namespace tb {
namespace {

enum class SegmentKind { Text, UpperMode, LowerMode, EndMode, UpperNext, LowerNext, Backslash };

struct Segment {
  SegmentKind kind;
  std::string_view text;  // Text only
};

// One Unicode scalar value read from UTF-8; a malformed byte stands for itself.
struct Char {
  UChar32 cp;
  std::size_t len;
};

// `i` must lie inside `s`. The length is at least 1 even for malformed input, so loops that
// advance by it always end.
Char read_char(std::string_view s, std::size_t i) {
  UChar32 c = 0;
  int32_t pos = static_cast<int32_t>(i);
  const int32_t length = static_cast<int32_t>(s.size());
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, length, c);
  if (c < 0) return {0xFFFD, 1};
  return {c, static_cast<std::size_t>(pos) - i};
}

// Letters and numbers of other scripts count too. An ASCII digit can continue a name but not start
// one, since the caller tests for a numeric reference first.
bool is_identifier_char(UChar32 c) {
  if (c == '_') return true;
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// An unsigned decimal number with at most one leading "+", fitting 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view s, bool allow_plus) {
  if (allow_plus && !s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (!is_ascii_digit(c)) return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests n * 10 + d against the maximum without computing it. With n = 1844674407370955161, d =
    // 5 still fits and gives exactly UINT64_MAX; d = 6 lowers the bound to 1844674407370955160 and
    // is refused.
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

class SegmentList {
 public:
  void text(std::string_view t) {
    if (!t.empty()) segments_.push_back({SegmentKind::Text, t});
  }
  void text(std::optional<std::string_view> t) {
    if (t) text(*t);
  }
  void marker(SegmentKind kind) { segments_.push_back({kind, {}}); }
  const std::vector<Segment>& segments() const { return segments_; }

 private:
  std::vector<Segment> segments_;
};

// Walks the template once, flushing the pending plain run before every $ or backslash and starting
// a new run after it. Group texts are added as plain text and not scanned again, so a captured
// "$1" stays as it is. The returned views point into the template, the subject and the texts the
// lookups gave, which must outlive them.
std::vector<Segment> first_pass(std::string_view t, const GroupByNumber& by_number,
                                const GroupByName& by_name, std::string_view subject,
                                std::size_t start, std::size_t end) {
  static constexpr std::string_view kDollar = "$";
  static constexpr std::string_view kBackslash = "\\";
  static constexpr std::string_view kLineFeed = "\n";
  static constexpr std::string_view kTab = "\t";

  auto by_reference = [&](std::string_view ref) -> std::optional<std::string_view> {
    // A number is tried first, so {+1} and {1} both mean group 1; only what doesn't parse as a
    // number is looked up by name.
    if (auto n = parse_number(ref, true)) return by_number(*n);
    return by_name(ref);
  };
  // "{reference}" starting at `i` (just after the brace); returns the index after it.
  auto braced = [&](SegmentList& out, std::size_t i) {
    // Without a closing brace the whole rest of the template is the reference, so "${name" reads
    // like "${name}".
    const std::size_t close = t.find('}', i);
    const std::size_t stop = close == std::string_view::npos ? t.size() : close;
    out.text(by_reference(t.substr(i, stop - i)));
    return close == std::string_view::npos ? t.size() : close + 1;
  };

  SegmentList out;
  std::size_t literal_start = 0;  // start of the pending run of plain characters
  std::size_t i = 0;
  auto flush = [&](std::size_t upto) { out.text(t.substr(literal_start, upto - literal_start)); };

  while (i < t.size()) {
    const char c = t[i];
    if (c != '$' && c != '\\') {
      i += read_char(t, i).len;
      continue;
    }
    flush(i);
    const std::size_t next = i + 1;
    const bool at_end = next >= t.size();
    const char n = at_end ? '\0' : t[next];
    if (c == '$') {
      if (at_end) {
        out.text(kDollar);
        i = next;
      } else if (n == '&') {
        out.text(by_number(0));
        i = next + 1;
      } else if (n == '`') {
        out.text(subject.substr(0, start));
        i = next + 1;
      } else if (n == '\'') {
        out.text(subject.substr(end));
        i = next + 1;
      } else if (n == '{') {
        i = braced(out, next + 1);
      } else if (n == '+') {
        if (next + 1 < t.size() && t[next + 1] == '{') {
          i = braced(out, next + 2);
        } else {
          i = next + 1;  // "$+" without a brace is dropped
        }
      } else if (is_ascii_digit(n)) {
        // Takes the longest run of digits: "$12" asks for group 12 even in a pattern with fewer
        // groups, never for group 1 followed by a "2".
        std::size_t j = next;
        while (j < t.size() && is_ascii_digit(t[j])) ++j;
        if (auto num = parse_number(t.substr(next, j - next), false)) out.text(by_number(*num));
        i = j;
      } else if (Char first = read_char(t, next); is_identifier_char(first.cp)) {
        std::size_t j = next;
        // Takes the longest identifier: "$first_x" asks for first_x, not for first. Braces let a
        // name end earlier.
        while (j < t.size()) {
          const Char ch = read_char(t, j);
          if (!is_identifier_char(ch.cp)) break;
          j += ch.len;
        }
        const std::string_view name = t.substr(next, j - next);
        if (auto g = by_name(name)) {
          out.text(*g);
        } else {
          out.text(t.substr(i, j - i));  // "$" and the identifier, literally
        }
        i = j;
      } else {
        // Only the "$" is used up; the next character is read afresh, so "$$1" gives a "$" and
        // then group 1.
        out.text(kDollar);
        i = next;
      }
    } else {  // backslash
      if (at_end) {
        out.text(kBackslash);
        i = next;
      } else {
        i = next + 1;
        switch (n) {
          case 'U': out.marker(SegmentKind::UpperMode); break;
          case 'L': out.marker(SegmentKind::LowerMode); break;
          case 'E': out.marker(SegmentKind::EndMode); break;
          case 'u': out.marker(SegmentKind::UpperNext); break;
          case 'l': out.marker(SegmentKind::LowerNext); break;
          case '\\': out.marker(SegmentKind::Backslash); break;
          case 'n': out.text(kLineFeed); break;
          case 't': out.text(kTab); break;
          default:
            out.text(kBackslash);
            i = next;  // the character after it is read normally
        }
      }
    }
    literal_start = i;
  }
  flush(t.size());
  return out.segments();
}

enum class Case { None, Upper, Lower };

// Appends one character, given both as its bytes `ch` and as `cp`. Where the ICU conversion fails,
// the original bytes are written instead, so the character isn't lost.
void append_converted(std::string& out, std::string_view ch, UChar32 cp, Case how) {
  if (how == Case::None) {
    out.append(ch);
    return;
  }
  if (cp < 0x80) {
    char c = static_cast<char>(cp);
    if (how == Case::Upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (how == Case::Lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out.push_back(c);
    return;
  }
  // Full mappings: one character may become several (ß upper-cased is SS).
  UChar src[2];
  int32_t src_len = 0;
  U16_APPEND_UNSAFE(src, src_len, cp);
  UChar dst[16];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = how == Case::Upper ? u_strToUpper(dst, 16, src, src_len, "", &err)
                                       : u_strToLower(dst, 16, src, src_len, "", &err);
  if (U_FAILURE(err)) {
    out.append(ch);
    return;
  }
  // Sixteen UTF-16 units take at most 48 bytes in UTF-8, so the converted text fits.
  char buf[64];
  int32_t written = 0;
  err = U_ZERO_ERROR;
  u_strToUTF8(buf, sizeof buf, &written, dst, n, &err);
  if (U_FAILURE(err)) {
    out.append(ch);
    return;
  }
  out.append(buf, static_cast<std::size_t>(written));
}

// How many more bytes to copy so that the output ends just past the budget.
std::size_t room_past(std::size_t budget, std::size_t used) {
  // `used` must not exceed `budget`, or the subtraction wraps. With budget 10 and used 4 the
  // answer is 7, which ends the output at 11 bytes; the largest budget with nothing used is
  // returned as it is, since adding 1 would give 0.
  const std::size_t room = budget - used;
  return room == static_cast<std::size_t>(-1) ? room : room + 1;
}

}  // namespace

std::string expand_replacement(std::string_view tmpl, const GroupByNumber& by_number,
                               const GroupByName& by_name, std::string_view subject,
                               std::size_t start, std::size_t end, std::size_t budget) {
  const std::vector<Segment> segments = first_pass(tmpl, by_number, by_name, subject, start, end);
  std::string out;
  Case mode = Case::None;
  Case next = Case::None;
  for (const Segment& seg : segments) {
    if (out.size() > budget) break;
    switch (seg.kind) {
      case SegmentKind::UpperMode: mode = Case::Upper; continue;
      case SegmentKind::LowerMode: mode = Case::Lower; continue;
      case SegmentKind::EndMode: mode = Case::None; continue;
      case SegmentKind::UpperNext: next = Case::Upper; continue;
      case SegmentKind::LowerNext: next = Case::Lower; continue;
      case SegmentKind::Backslash: out.push_back('\\'); continue;
      case SegmentKind::Text: break;
    }
    std::string_view text = seg.text;
    if (mode == Case::None && next == Case::None) {
      // Plain copy, cut just past the budget: the caller refuses the result anyway.
      out.append(text.substr(0, room_past(budget, out.size())));
      continue;
    }
    for (std::size_t i = 0; i < text.size() && out.size() <= budget;) {
      const Char ch = read_char(text, i);
      append_converted(out, text.substr(i, ch.len), ch.cp, next != Case::None ? next : mode);
      next = Case::None;
      i += ch.len;
      if (mode == Case::None) {
        // With no mode set, the rest of the text needs no conversion and is copied in one piece.
        // The size is tested again because the converted character may have passed the budget, and
        // room_past would then wrap.
        if (out.size() <= budget) out.append(text.substr(i, room_past(budget, out.size())));
        break;
      }
    }
  }
  return out;
}

}  // namespace tb
