// The request writer.
//
// Written by hand rather than through a JSON library: the key order is part
// of the protocol, and the escapes are exactly the ones JSON requires (short
// escapes where JSON has them, \u00xx with lower-case digits for the other
// control characters, every other byte copied raw, DEL and non-ASCII
// included). No raw line feed can therefore appear inside a request line.
#include "engine_host/request_writer.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tb {
namespace {

constexpr std::ptrdiff_t kScanWindow = 64 * 1024;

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

// Gathers the small parts of a request line (keys, escapes, short values)
// and hands them on in pieces of some kilobytes; a long run of text that
// needs no escape goes to the sink as it stands, without a copy.
class LineOut {
 public:
  explicit LineOut(const RequestSink& sink) : sink_(sink) {
    pending_.reserve(kPiece + kPassThrough);
  }

  void put(char c) {
    if (failed_) return;
    pending_ += c;
    if (pending_.size() >= kPiece) flush();
  }

  void put(std::string_view s) {
    if (failed_) return;
    pending_.append(s);
    if (pending_.size() >= kPiece) flush();
  }

  // A run of one of the request's own texts.
  void put_run(std::string_view s) {
    if (s.size() < kPassThrough) return put(s);
    flush();
    if (!failed_) failed_ = sink_(s, true);
  }

  std::optional<std::string> finish() {
    flush();
    return failed_;
  }

 private:
  static constexpr std::size_t kPiece = 16 * 1024;
  static constexpr std::size_t kPassThrough = 4 * 1024;

  void flush() {
    if (!failed_ && !pending_.empty()) failed_ = sink_(pending_, false);
    pending_.clear();
  }

  const RequestSink& sink_;
  std::string pending_;
  std::optional<std::string> failed_;
};

void put_quoted(LineOut& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.put('"');
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    // Subject texts are large and mostly plain: the run of bytes that need
    // no escape goes on in one piece. The look-ahead is bounded, so that the
    // front of a long text is on its way before its end has been scanned.
    const char* run = p;
    const char* const window = end - p > kScanWindow ? p + kScanWindow : end;
    p = find_escape(p, window);
    out.put_run(std::string_view(run, static_cast<std::size_t>(p - run)));
    if (p == window) continue;
    const auto c = static_cast<unsigned char>(*p++);
    switch (c) {
      case '"':
        out.put("\\\"");
        break;
      case '\\':
        out.put("\\\\");
        break;
      case '\b':
        out.put("\\b");
        break;
      case '\t':
        out.put("\\t");
        break;
      case '\n':
        out.put("\\n");
        break;
      case '\f':
        out.put("\\f");
        break;
      case '\r':
        out.put("\\r");
        break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.put(std::string_view(escape, sizeof escape));
      }
    }
  }
  out.put('"');
}

void put_field(LineOut& out, bool first, const char* key, const std::string& value) {
  if (!first) out.put(',');
  out.put('"');
  out.put(key);
  out.put("\":");
  put_quoted(out, value);
}

}  // namespace

std::optional<std::string> write_sidecar_request(const SidecarRequest& request,
                                                 const RequestSink& sink) {
  LineOut out(sink);
  out.put('{');
  put_field(out, true, "op", request.op);
  put_field(out, false, "pattern", request.pattern);
  put_field(out, false, "flags", request.flags);
  put_field(out, false, "text", request.text);
  if (request.replacement) put_field(out, false, "replacement", *request.replacement);
  if (request.flavor) put_field(out, false, "flavor", *request.flavor);
  out.put('}');
  return out.finish();
}

std::string write_sidecar_request(const SidecarRequest& request) {
  std::string line;
  line.reserve(128 + request.pattern.size() + request.text.size() +
               (request.replacement ? request.replacement->size() : 0));
  write_sidecar_request(request,
                        [&line](std::string_view piece, bool) -> std::optional<std::string> {
                          line.append(piece);
                          return std::nullopt;
                        });
  return line;
}

}  // namespace tb
