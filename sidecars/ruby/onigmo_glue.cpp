#include "onigmo_glue.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <utility>

#include <ruby.h>
#include <ruby/encoding.h>

#include "tavelbrook/result_limits.h"
#include "tavelbrook/system_text.h"

namespace tb::ruby {

namespace {

OnigEncoding utf8_encoding() {
  // libruby does not export Onigmo's UTF-8 encoding symbol; Ruby's own
  // encoding record for UTF-8 is that same Onigmo encoding.
  static const OnigEncoding enc = rb_utf8_encoding();
  return enc;
}

}  // namespace

void init_onigmo() {
  ruby_init();
  (void)utf8_encoding();
  // ruby_init installs the Ruby VM's signal handlers, which only queue the
  // signal for a Ruby thread to act on; none ever runs here, and a SIGTERM
  // during a long match ended in the VM's "[BUG] Segmentation fault" report
  // and an abort. The host ends an engine with SIGTERM or SIGKILL: both must
  // end it quietly, as they end any plain program.
  for (const int sig : {SIGINT, SIGHUP, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2}) std::signal(sig, SIG_DFL);
}

RubyFlags parse_flags(std::string_view flags) {
  RubyFlags f;
  f.ignore_case = flags.find('i') != std::string_view::npos;
  f.dot_all = flags.find('m') != std::string_view::npos || flags.find('s') != std::string_view::npos;
  f.extended = flags.find('x') != std::string_view::npos;
  return f;
}

RubyRegex::RubyRegex(RubyRegex&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), group_count_(other.group_count_) {}

RubyRegex::~RubyRegex() {
  if (handle_ != nullptr) onig_free(handle_);
}

std::string CompileError::text() const {
  return "Onigmo error " + std::to_string(code) + ": " + message;
}

namespace {

// A code point from a \u escape, as the pattern text Onigmo is given.
void append_pattern_char(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    // An ASCII code point stays an escape, so \u002A is a star, not a quantifier.
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(kHex[cp >> 4]);
    out.push_back(kHex[cp & 0xF]);
  } else {
    sidecar::append_utf8(out, cp);
  }
}

bool valid_code_point(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// Reads `digits` hex digits (or, when `digits` is 0, one to six) at `i`.
std::optional<char32_t> read_hex(std::string_view s, std::size_t& i, std::size_t digits) {
  char32_t cp = 0;
  std::size_t n = 0;
  const std::size_t limit = digits ? digits : 6;
  while (n < limit && i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) {
    const char c = s[i];
    cp = cp * 16 + static_cast<char32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    ++i;
    ++n;
  }
  if (n == 0 || (digits && n != digits)) return std::nullopt;
  return cp;
}

// Ruby turns \uHHHH and \u{H ...} into characters before Onigmo sees the
// pattern; the Onigmo inside libruby leaves them to that step and would read
// \u as a plain u. Escapes that are not well formed are left as they are.
std::string expand_unicode_escapes(std::string_view p) {
  std::string out;
  out.reserve(p.size());
  std::size_t i = 0;
  while (i < p.size()) {
    if (p[i] != '\\' || i + 1 >= p.size()) {
      out.push_back(p[i++]);
      continue;
    }
    if (p[i + 1] != 'u') {
      out.append(p.substr(i, 2));  // \\ stays an escaped backslash
      i += 2;
      continue;
    }
    std::size_t j = i + 2;
    std::string chars;
    bool ok = true;
    if (j < p.size() && p[j] == '{') {
      ++j;
      bool any = false;
      for (;;) {
        while (j < p.size() && p[j] == ' ') ++j;
        if (j < p.size() && p[j] == '}') break;
        const auto cp = read_hex(p, j, 0);
        if (!cp || !valid_code_point(*cp)) {
          ok = false;
          break;
        }
        append_pattern_char(chars, *cp);
        any = true;
      }
      ok = ok && any && j < p.size();
      if (ok) ++j;  // the closing brace
    } else {
      const auto cp = read_hex(p, j, 4);
      ok = cp && valid_code_point(*cp);
      if (ok) append_pattern_char(chars, *cp);
    }
    if (ok) {
      out += chars;
      i = j;
    } else {
      out.append(p.substr(i, 2));
      i += 2;
    }
  }
  return out;
}

}  // namespace

std::variant<RubyRegex, CompileError> compile_regex(std::string_view source, RubyFlags flags) {
  const std::string pattern = expand_unicode_escapes(source);
  OnigOptionType options = ONIG_OPTION_NONE;
  if (flags.ignore_case) options |= ONIG_OPTION_IGNORECASE;
  if (flags.extended) options |= ONIG_OPTION_EXTEND;
  if (flags.dot_all) options |= ONIG_OPTION_MULTILINE;

  const auto* begin = reinterpret_cast<const OnigUChar*>(pattern.data());
  OnigRegex handle = nullptr;
  OnigErrorInfo info{};
  const int r = onig_new(&handle, begin, begin + pattern.size(), options, utf8_encoding(),
                         ONIG_SYNTAX_RUBY, &info);
  if (r != ONIG_NORMAL) {
    // The error information lets the messages about group and property names
    // show the offending name.
    OnigUChar buf[ONIG_MAX_ERROR_MESSAGE_LEN + 1] = {};
    const int len = onig_error_code_to_str(buf, r, &info);
    const std::size_t n = std::clamp(len, 0, 512);
    return CompileError{to_valid_utf8({reinterpret_cast<const char*>(buf), n}), r};
  }
  return RubyRegex(handle, onig_number_of_captures(handle));
}

namespace {

struct NamedGroup {
  std::string name;
  int group;
};

int name_callback(const OnigUChar* name, const OnigUChar* name_end, int group_count, int* groups,
                  OnigRegex, void* arg) {
  if (group_count <= 0 || groups == nullptr) return 0;
  auto* names = static_cast<std::vector<NamedGroup>*>(arg);
  // A name that several groups bear stands for the first of them.
  names->push_back({to_valid_utf8({reinterpret_cast<const char*>(name),
                                   static_cast<std::size_t>(name_end - name)}),
                    groups[0]});
  return 0;
}

std::optional<Span> group_span(const OnigRegion& region, int group) {
  if (group >= region.num_regs) return std::nullopt;
  if (region.beg[group] < 0 || region.end[group] < 0) return std::nullopt;
  return Span{static_cast<std::size_t>(region.beg[group]), static_cast<std::size_t>(region.end[group])};
}

struct RegionOwner {
  OnigRegion* region;
  ~RegionOwner() { onig_region_free(region, 1); }
};

std::string onigmo_message(OnigPosition code) {
  OnigUChar buf[ONIG_MAX_ERROR_MESSAGE_LEN + 1] = {};
  const int len = onig_error_code_to_str(buf, code);
  const std::size_t n = std::clamp(len, 0, 512);
  return "Onigmo error " + std::to_string(code) + ": " +
         to_valid_utf8({reinterpret_cast<const char*>(buf), n});
}

}  // namespace

std::variant<std::vector<RubyMatch>, SearchError> find_all_matches(const RubyRegex& regex,
                                                                    std::string_view text) {
  std::vector<NamedGroup> names;
  onig_foreach_name(regex.handle(), name_callback, &names);

  OnigRegion* region = onig_region_new();
  if (region == nullptr) return SearchError{"could not allocate the match region"};
  const RegionOwner owner{region};

  const auto* str = reinterpret_cast<const OnigUChar*>(text.data());
  const auto* str_end = str + text.size();
  const int groups = regex.group_count();
  std::vector<RubyMatch> matches;
  std::size_t pos = 0;
  for (;;) {
    onig_region_clear(region);
    const OnigPosition r =
        onig_search(regex.handle(), str, str_end, str + pos, str_end, region, ONIG_OPTION_NONE);
    if (r == ONIG_MISMATCH) break;
    // Any other negative result is a failed search (a stack limit, memory):
    // the matches so far would pass for a complete answer, so it is an error.
    if (r < 0) return SearchError{onigmo_message(r)};
    if (region->num_regs < 1) break;

    RubyMatch m;
    m.start = static_cast<std::size_t>(region->beg[0]);
    m.end = static_cast<std::size_t>(region->end[0]);
    m.spans.reserve(static_cast<std::size_t>(groups));
    for (int k = 1; k <= groups; ++k) m.spans.push_back(group_span(*region, k));
    for (const NamedGroup& ng : names) {
      if (ng.group >= 1 && ng.group <= groups && m.spans[ng.group - 1])
        m.named.emplace(ng.name, *m.spans[ng.group - 1]);
    }
    const std::size_t end = m.end;
    const bool empty = m.start == m.end;
    matches.push_back(std::move(m));
    if (sidecar::past_result_limit(matches.size(), empty && end == text.size())) break;

    if (!empty) {
      pos = end;
    } else {
      // Step over one whole character, never into the middle of one.
      if (end >= text.size()) break;
      pos = end + 1;
      while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
    }
  }
  return matches;
}

bool stopped_at_limit(const std::vector<RubyMatch>& matches, std::string_view text) {
  if (matches.empty()) return false;
  const RubyMatch& last = matches.back();
  return sidecar::past_result_limit(matches.size(), last.start == last.end && last.end == text.size());
}

std::string to_valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    std::size_t good = len == 0 ? 0 : 1;
    while (good > 0 && good < len && i + good < s.size()) {
      const unsigned char cc = static_cast<unsigned char>(s[i + good]);
      const bool ok = good == 1 ? (cc >= lo && cc <= hi) : (cc & 0xC0) == 0x80;
      if (!ok) break;
      ++good;
    }
    if (len != 0 && good == len) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      // One replacement character for the longest broken start of a sequence.
      out += "\xEF\xBF\xBD";
      i += std::max<std::size_t>(good, 1);
    }
  }
  return out;
}

}  // namespace tb::ruby
