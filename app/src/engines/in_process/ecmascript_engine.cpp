#include "engines/in_process/ecmascript_engine.h"

#include <jsc/jsc.h>
#include <unicode/utf8.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <optional>
#include <vector>

#include "tavelbrook/line_protocol.h"

namespace tb {
namespace {

// A no-match slower than this is checked for an abandoned search. Reaching
// the engine's limit takes far longer (hundreds of milliseconds and more), so
// the check costs nothing on ordinary searches.
constexpr unsigned kSlowSearchMs = 50;

// Fixed code, evaluated once per context. Everything that comes from a
// request is passed to these functions as a value.
constexpr const char* kGlue = R"JS((function () {
  "use strict";
  function spans(m) {
    var d = m.indices, out = new Int32Array(2 * d.length);
    for (var i = 0; i < d.length; i++) {
      var s = d[i];
      out[2 * i] = s === undefined ? -1 : s[0];
      out[2 * i + 1] = s === undefined ? -1 : s[1];
    }
    return out;
  }
  return {
    compile: function (p, f) { return new RegExp(p, f); },
    // The pattern is known to compile, so its parentheses balance and the
    // extra alternative stands beside the whole of it; it adds no group.
    guard: function (p, f) { return new RegExp("(?:" + p + ")|(?![^])", f); },
    groupCount: function (guard) { guard.lastIndex = 0; return guard.exec("").length - 1; },
    search: function (re, guard, s, pos, slowMs) {
      re.lastIndex = pos;
      var t = Date.now();
      var m = re.exec(s);
      if (m !== null) return spans(m);
      if (Date.now() - t < slowMs) return null;
      guard.lastIndex = pos;
      var g = guard.exec(s);
      if (g === null) return "limit";
      if (g.index === s.length && g[0].length === 0) {
        re.lastIndex = s.length;
        m = re.exec(s);
        return m === null ? null : spans(m);
      }
      return spans(g);
    }
  };
})())JS";

struct GObjectFree {
  void operator()(gpointer p) const {
    if (p != nullptr) g_object_unref(p);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectFree>;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

std::size_t utf8_len(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// The UTF-16 units a byte of valid UTF-8 stands for, counted at the lead byte
// of its character: a four-byte character is a surrogate pair. Summed over
// any stretch of bytes, so a count may start or stop inside a character.
std::size_t units_of(unsigned char b) { return is_continuation(b) ? 0 : b >= 0xF0 ? 2 : 1; }

// The UTF-16 units of `n` bytes of valid UTF-8, sixteen bytes at a time where
// SSE2 is there.
std::size_t units_in(const char* p, std::size_t n) {
  std::size_t units = 0, i = 0;
#ifdef __SSE2__
  // As signed bytes, continuation bytes (0x80-0xBF) are below -64 and the
  // lead bytes of four-byte characters (0xF0 up) from -16 to -1. Each lane
  // adds up its bytes' units (0, 1 or 2) for at most 127 rounds, then the
  // lanes are summed.
  const __m128i continuation_top = _mm_set1_epi8(-64), four_bottom = _mm_set1_epi8(-17);
  const __m128i one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
  while (n - i >= 16) {
    __m128i lanes = zero;
    for (int round = 0; round < 127 && n - i >= 16; ++round, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i continuation = _mm_cmplt_epi8(v, continuation_top);  // -1 where true
      const __m128i four = _mm_and_si128(_mm_cmpgt_epi8(v, four_bottom), _mm_cmplt_epi8(v, zero));
      lanes = _mm_sub_epi8(_mm_add_epi8(_mm_add_epi8(lanes, one), continuation), four);
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    units += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; i < n; ++i) units += units_of(static_cast<unsigned char>(p[i]));
  return units;
}

// Moves between UTF-8 byte offsets and UTF-16 unit offsets of one valid
// subject.
//
// One pass over the subject notes the units before every kBlock-th byte. A
// conversion then starts from the nearest note, or from the last position
// when that is nearer (matches come in order), and never walks further than
// one block: a few matches in a large text cost no pass over it of their own.
class Utf16Map {
 public:
  explicit Utf16Map(std::string_view s) : s_(s) {
    notes_.reserve(s.size() / kBlock + 1);
    std::size_t units = 0, at = 0;
    for (; s.size() - at >= kBlock; at += kBlock) {
      notes_.push_back(units);
      units += units_in(s.data() + at, kBlock);
    }
    notes_.push_back(units);
    total_units_ = units + units_in(s.data() + at, s.size() - at);
  }

  std::size_t units() const { return total_units_; }

  std::size_t to_units(std::size_t target_byte) {
    if (total_units_ == s_.size()) return target_byte;  // all ASCII
    const std::size_t block = target_byte / kBlock;
    if (byte_ > target_byte || byte_ < block * kBlock) {
      byte_ = block * kBlock;
      unit_ = notes_[block];
    }
    for (; byte_ < target_byte; ++byte_) unit_ += units_of(lead(byte_));
    return unit_;
  }

  // An offset inside a surrogate pair lies inside one character: a start is
  // taken back to the character's start, an end on to its end.
  std::size_t to_bytes(std::size_t target_unit, bool round_up) {
    if (total_units_ == s_.size()) return std::min(target_unit, s_.size());
    // The last note at or before the target.
    const std::size_t block =
        std::upper_bound(notes_.begin(), notes_.end(), target_unit) - notes_.begin() - 1;
    if (unit_ > target_unit || byte_ < block * kBlock) {
      byte_ = block * kBlock;
      unit_ = notes_[block];
      // A note may fall inside a character, whose units it already holds.
      while (byte_ < s_.size() && is_continuation(lead(byte_))) ++byte_;
    }
    while (unit_ < target_unit && byte_ < s_.size()) {
      const unsigned char b = lead(byte_);
      if (unit_ + units_of(b) > target_unit) return round_up ? byte_ + utf8_len(b) : byte_;
      unit_ += units_of(b);
      byte_ += utf8_len(b);
    }
    return byte_;
  }

 private:
  // Small enough that a conversion walks little, large enough that the
  // notes of a 10 MB subject take under a hundred kilobytes.
  static constexpr std::size_t kBlock = 1024;

  unsigned char lead(std::size_t i) const { return static_cast<unsigned char>(s_[i]); }

  std::string_view s_;
  std::vector<std::size_t> notes_;  // units before byte k * kBlock
  std::size_t total_units_ = 0;
  // The last position reached, always a character boundary.
  std::size_t byte_ = 0;
  std::size_t unit_ = 0;
};

// The string is made from the caller's bytes as they stand: JavaScriptCore
// converts them to its own form at once and keeps no reference to them.
JSCValue* js_string(JSCContext* ctx, std::string_view text) {
  GBytes* bytes = g_bytes_new_static(text.data(), text.size());
  JSCValue* v = jsc_value_new_string_from_bytes(ctx, bytes);
  g_bytes_unref(bytes);
  return v;
}

// Takes the pending exception's message, if any, and clears it.
std::optional<std::string> take_exception(JSCContext* ctx) {
  JSCException* e = jsc_context_get_exception(ctx);
  if (e == nullptr) return std::nullopt;
  const char* message = jsc_exception_get_message(e);
  std::string out = message != nullptr ? message : "";
  jsc_context_clear_exception(ctx);
  return out;
}

void append_utf8(std::string& out, uint32_t cp) {
  char buf[4];
  int32_t n = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, 4, static_cast<UChar32>(cp), error);
  if (!error) out.append(buf, static_cast<std::size_t>(n));
}

// A group name as written, with its \uXXXX and \u{...} escapes decoded.
std::string decode_group_name(std::string_view raw) {
  auto hex = [](std::string_view h, uint32_t& v) {
    if (h.empty() || h.size() > 6) return false;
    v = 0;
    for (char c : h) {
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  };
  std::string out;
  std::size_t i = 0;
  uint32_t high = 0;  // a pending high surrogate
  while (i < raw.size()) {
    uint32_t v = 0;
    std::size_t used = 0;
    if (raw.compare(i, 3, "\\u{") == 0) {
      const std::size_t close = raw.find('}', i);
      if (close != std::string_view::npos && hex(raw.substr(i + 3, close - i - 3), v)) {
        used = close + 1 - i;
      }
    } else if (raw.compare(i, 2, "\\u") == 0 && hex(raw.substr(i + 2, 4), v) &&
               raw.substr(i + 2, 4).size() == 4) {
      used = 6;
    }
    if (used == 0) {
      if (high != 0) append_utf8(out, high), high = 0;
      out.push_back(raw[i++]);
      continue;
    }
    i += used;
    if (v >= 0xD800 && v <= 0xDBFF) {
      if (high != 0) append_utf8(out, high);
      high = v;
    } else if (v >= 0xDC00 && v <= 0xDFFF && high != 0) {
      append_utf8(out, 0x10000 + ((high - 0xD800) << 10) + (v - 0xDC00));
      high = 0;
    } else {
      if (high != 0) append_utf8(out, high), high = 0;
      append_utf8(out, v);
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> ecmascript_group_names(std::string_view p) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\\') {
      ++i;  // the escaped character is never a group or class delimiter
    } else if (c == '[') {
      // A class ends at the first unescaped ']' ("[]" and "[^]" included).
      ++i;
      if (i < p.size() && p[i] == '^') ++i;
      while (i < p.size() && p[i] != ']') {
        if (p[i] == '\\') ++i;
        ++i;
      }
    } else if (c == '(') {
      if (i + 1 < p.size() && p[i + 1] == '?') {
        if (i + 2 < p.size() && p[i + 2] == '<' && i + 3 < p.size() && p[i + 3] != '=' &&
            p[i + 3] != '!') {
          const std::size_t close = p.find('>', i + 3);
          const std::size_t stop = close == std::string_view::npos ? p.size() : close;
          names.push_back(decode_group_name(p.substr(i + 3, stop - i - 3)));
        }
      } else {
        names.emplace_back();
      }
    }
  }
  return names;
}

struct EcmascriptPattern::State {
  GPtr<JSCContext> ctx;
  GPtr<JSCValue> glue;
  GPtr<JSCValue> regexp;
  GPtr<JSCValue> guard;
  GroupTable table;
  // The subject as a JavaScript string, made once per subject.
  const char* subject_data = nullptr;
  std::size_t subject_size = 0;
  GPtr<JSCValue> subject;
  std::optional<Utf16Map> map;
  std::vector<std::size_t> spans;
};

EcmascriptPattern::EcmascriptPattern(std::unique_ptr<State> state) : state_(std::move(state)) {}
EcmascriptPattern::EcmascriptPattern(EcmascriptPattern&&) noexcept = default;
EcmascriptPattern& EcmascriptPattern::operator=(EcmascriptPattern&&) noexcept = default;
EcmascriptPattern::~EcmascriptPattern() {
  if (!state_) return;
  // Values go before the context that holds them.
  state_->subject.reset();
  state_->guard.reset();
  state_->regexp.reset();
  state_->glue.reset();
  state_->ctx.reset();
}

const GroupTable& EcmascriptPattern::groups() const { return state_->table; }

Result<EcmascriptPattern, RegexError> compile_ecmascript(std::string_view pattern,
                                                         std::string_view flags) {
  if (!sidecar::is_valid_utf8(pattern)) {
    return Err{regex_error_invalid_pattern("Invalid regex: pattern is not valid UTF-8")};
  }
  auto st = std::make_unique<EcmascriptPattern::State>();
  st->ctx.reset(jsc_context_new());
  JSCContext* ctx = st->ctx.get();
  st->glue.reset(jsc_context_evaluate(ctx, kGlue, -1));
  if (auto e = take_exception(ctx)) return Err{regex_error_other("JavaScript engine: " + *e)};

  // The sticky flag is the caller's loop's business; g lets a search start at
  // lastIndex and see the text before it; d reports group spans.
  std::string engine_flags;
  for (char c : flags) {
    if (c != 'y') engine_flags.push_back(c);
  }
  engine_flags += "dg";
  GPtr<JSCValue> js_pattern(js_string(ctx, pattern));
  GPtr<JSCValue> js_flags(js_string(ctx, engine_flags));
  st->regexp.reset(jsc_value_object_invoke_method(st->glue.get(), "compile", JSC_TYPE_VALUE,
                                                  js_pattern.get(), JSC_TYPE_VALUE,
                                                  js_flags.get(), G_TYPE_NONE));
  if (auto e = take_exception(ctx)) return Err{regex_error_invalid_pattern("Invalid regex: " + *e)};
  st->guard.reset(jsc_value_object_invoke_method(st->glue.get(), "guard", JSC_TYPE_VALUE,
                                                 js_pattern.get(), JSC_TYPE_VALUE, js_flags.get(),
                                                 G_TYPE_NONE));
  if (auto e = take_exception(ctx)) return Err{regex_error_other("JavaScript engine: " + *e)};
  GPtr<JSCValue> count(jsc_value_object_invoke_method(st->glue.get(), "groupCount", JSC_TYPE_VALUE,
                                                      st->guard.get(), G_TYPE_NONE));
  if (auto e = take_exception(ctx)) return Err{regex_error_other("JavaScript engine: " + *e)};

  GroupTable& table = st->table;
  table.count = static_cast<std::size_t>(jsc_value_to_int32(count.get()));
  const std::vector<std::string> names = ecmascript_group_names(pattern);
  for (std::size_t g = 1; g <= table.count && g <= names.size(); ++g) {
    if (names[g - 1].empty()) continue;
    table.named.emplace_back(names[g - 1], g);
    table.by_name.emplace(names[g - 1], g);  // the first group of a shared name
  }
  st->spans.assign(2 * (table.count + 1), kUnsetSpan);
  return EcmascriptPattern(std::move(st));
}

FindOutcome ecmascript_find_at(const EcmascriptPattern& p, std::string_view subject,
                               std::size_t start, const TemplateRequest* tmpl) {
  EcmascriptPattern::State& st = *p.state_;
  JSCContext* ctx = st.ctx.get();
  if (!st.subject || subject.data() != st.subject_data || subject.size() != st.subject_size) {
    // JavaScriptCore takes only strict UTF-8 (no overlong forms, surrogates
    // or values past U+10FFFF) and makes an empty string of anything else:
    // its conversion is the check, and the subject is read once more only
    // to note where its characters fall. A string that does not hold as many
    // units as the subject's characters make is refused all the same.
    st.subject.reset(js_string(ctx, subject));
    st.map.emplace(subject);
    GPtr<JSCValue> length(jsc_value_object_get_property(st.subject.get(), "length"));
    const double units = jsc_value_to_double(length.get());
    if (static_cast<double>(st.map->units()) != units || (units == 0 && !subject.empty())) {
      st.subject.reset();
      return Err{regex_error_other("text is not valid UTF-8")};
    }
    st.subject_data = subject.data();
    st.subject_size = subject.size();
  }
  const std::size_t pos = st.map->to_units(start);
  GPtr<JSCValue> found(jsc_value_object_invoke_method(
      st.glue.get(), "search", JSC_TYPE_VALUE, st.regexp.get(), JSC_TYPE_VALUE, st.guard.get(),
      JSC_TYPE_VALUE, st.subject.get(), G_TYPE_DOUBLE, static_cast<double>(pos), G_TYPE_UINT,
      kSlowSearchMs, G_TYPE_NONE));
  if (auto e = take_exception(ctx)) return Err{regex_error_other("JavaScript engine: " + *e)};
  if (!found || jsc_value_is_null(found.get()) || jsc_value_is_undefined(found.get())) {
    return std::optional<MatchRecord>{};
  }
  if (jsc_value_is_string(found.get())) return Err{regex_error_other(std::string(kEcmascriptLimitMessage))};

  gsize length = 0;
  const auto* units = static_cast<const int32_t*>(jsc_value_typed_array_get_data(found.get(), &length));
  if (units == nullptr || length < 2 || units[0] < 0) {
    return Err{regex_error_other("Captures returned without group 0")};
  }
  std::vector<std::size_t>& spans = st.spans;
  std::fill(spans.begin(), spans.end(), kUnsetSpan);
  for (std::size_t g = 0; 2 * g + 1 < length && 2 * g + 1 < spans.size(); ++g) {
    if (units[2 * g] < 0) continue;
    spans[2 * g] = st.map->to_bytes(static_cast<std::size_t>(units[2 * g]), false);
    spans[2 * g + 1] = st.map->to_bytes(static_cast<std::size_t>(units[2 * g + 1]), true);
  }
  return std::optional<MatchRecord>{build_match_record(subject, spans, st.table, tmpl)};
}

}  // namespace tb
