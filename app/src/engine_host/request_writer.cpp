// The request writer.
//
// Written by hand rather than through a JSON library: the key order is part
// of the protocol, and the escapes are exactly the ones JSON requires (short
// escapes where JSON has them, \u00xx with lower-case digits for the other
// control characters, every other byte copied raw, DEL and non-ASCII
// included). No raw line feed can therefore appear inside a request line.
#include "engine_host/request_writer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tb {
namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The first byte at or after `p` that needs an escape, or `end`. Subject
// texts run to megabytes with hardly an escape in them, and a byte-at-a-time
// scan was most of the cost of sending one; SSE2 looks at 16 bytes a step.
const char* find_escape(const char* p, const char* const end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i below_space = _mm_set1_epi8(0x1f);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // A byte is a control character when the unsigned minimum with 0x1f leaves it unchanged.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, below_space), v);
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control);
    if (const int mask = _mm_movemask_epi8(special)) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  while (p < end && !needs_escape(static_cast<unsigned char>(*p))) ++p;
  return p;
}

void append_quoted(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    // Copy the run of bytes that need no escape in one go: subject texts are
    // large and mostly plain.
    const char* run = p;
    p = find_escape(p, end);
    out.append(run, p);
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p++);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out += '"';
}

void append_field(std::string& out, const char* key, const std::string& value) {
  if (out.size() > 1) out += ',';
  out += '"';
  out += key;
  out += "\":";
  append_quoted(out, value);
}

}  // namespace

std::string write_sidecar_request(const SidecarRequest& request) {
  std::string out;
  out.reserve(128 + request.pattern.size() + request.text.size() +
              (request.replacement ? request.replacement->size() : 0));
  out += '{';
  append_field(out, "op", request.op);
  append_field(out, "pattern", request.pattern);
  append_field(out, "flags", request.flags);
  append_field(out, "text", request.text);
  if (request.replacement) append_field(out, "replacement", *request.replacement);
  if (request.flavor) append_field(out, "flavor", *request.flavor);
  out += '}';
  return out;
}

}  // namespace tb
