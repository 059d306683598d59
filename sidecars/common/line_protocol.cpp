#include "tavelbrook/line_protocol.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tavelbrook/system_text.h"

namespace tb::sidecar {

// Texts are mostly ASCII and can be long (a request carries up to 10 MB):
// the UTF-8 check and the JSON string scan look at eight bytes at a time
// (the string scan sixteen, where SSE2 is there) where they can, and byte by
// byte around anything that needs a closer look.
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

inline std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Non-zero when some byte of w is zero.
inline std::uint64_t has_zero(std::uint64_t w) { return (w - kOnes) & ~w & kHighs; }

// Non-zero when some byte of w needs escaping in a JSON string (a quote, a
// backslash or a byte below 0x20); bytes from 0x80 up never count.
inline std::uint64_t needs_escape(std::uint64_t w) {
  const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighs;
  return below_space | has_zero(w ^ (kOnes * '"')) | has_zero(w ^ (kOnes * '\\'));
}

// How many leading bytes of a block are clear of `mask`'s flags: the lowest
// flagged byte is always a true one (borrows only run towards higher bytes).
inline std::size_t clear_prefix(std::uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
  } else {
    return 0;  // the byte-by-byte loops take over
  }
}

}  // namespace


namespace {

// stdio's getdelim finds the line feed in the stream's buffer with memchr and
// copies whole runs, where a getc per byte costs milliseconds per megabyte.
// Its room is kept for the next line (given back after an outsized one), so
// that a long line is not written into memory new to the process each time.
class KeptLineRoom {
 public:
  ~KeptLineRoom() { std::free(data_); }
  ssize_t read(std::FILE* in) { return getdelim(&data_, &size_, '\n', in); }
  const char* data() const { return data_; }
  void trim() {
    if (size_ <= kKeep) return;
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
  }

 private:
  static constexpr std::size_t kKeep = std::size_t{16} << 20;
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

ReadStatus read_line(std::FILE* in, std::string& line, std::size_t max_bytes) {
  thread_local KeptLineRoom room;
  line.clear();
  const ssize_t n = room.read(in);
  if (n < 0) return std::ferror(in) ? ReadStatus::Error : ReadStatus::End;
  auto length = static_cast<std::size_t>(n);
  // The limit counts the line feed too; a line over it is read to its end.
  if (length > max_bytes) {
    room.trim();
    return ReadStatus::TooLong;
  }
  if (room.data()[length - 1] == '\n') --length;
  line.assign(room.data(), length);
  room.trim();
  return ReadStatus::Line;
}

bool is_valid_utf8(std::string_view s) {
  const char* d = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(d[i]);
    if (c < 0x80) {
      ++i;
      while (i + 8 <= n) {
        const std::uint64_t high = load8(d + i) & kHighs;
        if (high != 0) {
          i += clear_prefix(high);
          break;
        }
        i += 8;
      }
      continue;
    }
    std::size_t len;
    unsigned cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(d[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::size_t plain_json_run(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes a step: a byte needs escaping when it is a quote or a
  // backslash, or when the unsigned minimum with 0x1f leaves it unchanged.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i below_space = _mm_set1_epi8(0x1f);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, below_space), v);
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control);
    if (const int mask = _mm_movemask_epi8(special)) {
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
  }
#endif
  while (i + 8 <= n) {
    const std::uint64_t hit = needs_escape(load8(p + i));
    if (hit != 0) {
      i += clear_prefix(hit);
      break;
    }
    i += 8;
  }
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '"' || c == '\\' || c < 0x20) break;
    ++i;
  }
  return i;
}

std::string_view json_escape(unsigned char c, char (&buf)[6]) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default:
      buf[0] = '\\';
      buf[1] = 'u';
      buf[2] = '0';
      buf[3] = '0';
      buf[4] = kHex[c >> 4];
      buf[5] = kHex[c & 0xF];
      return std::string_view(buf, 6);
  }
}

void append_json_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  const char* p = text.data();
  std::size_t n = text.size();
  char buf[6];
  while (n > 0) {
    const std::size_t run = plain_json_run(p, n);
    out.append(p, run);
    p += run;
    n -= run;
    if (n == 0) break;
    out += json_escape(static_cast<unsigned char>(*p), buf);
    ++p;
    --n;
  }
  out.push_back('"');
}

std::string json_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_json_quoted(out, text);
  return out;
}

std::string errorResponse(std::string_view message) {
  std::string out = "{\"message\":";
  append_json_quoted(out, message);
  out += ",\"status\":\"error\"}";
  return out;
}

bool write_line(std::FILE* out, std::string_view line) {
  if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) return false;
  if (std::fputc('\n', out) == EOF) return false;
  return std::fflush(out) == 0;
}

void serve_requests(std::string_view program, const std::function<std::string(std::string_view)>& answer,
                    LineRules rules) {
  flockfile(stdin);
  flockfile(stdout);
  // Unbuffered: each reply goes out in one write, so a closed output shows
  // as a failed write of that reply.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::string line;
  for (;;) {
    if (read_line(stdin, line) != ReadStatus::Line) return;
    if (!is_valid_utf8(line)) return;
    std::string_view request = line;
    if (rules.trim_white_space) {
      request = trim_white_space(request);
    } else if (!std::feof(stdin) && !request.empty() && request.back() == '\r') {
      // A carriage return goes only together with a line feed; a last line
      // without one (the input has ended) keeps it.
      request.remove_suffix(1);
    }
    if (request.empty()) continue;
    std::string reply = answer(request);
    reply.push_back('\n');
    if (std::fwrite(reply.data(), 1, reply.size(), stdout) != reply.size()) {
      diagnostic(program, std::string("write: ") + std::strerror(errno));
      return;
    }
    if (std::fflush(stdout) != 0) {
      diagnostic(program, std::string("flush: ") + std::strerror(errno));
      return;
    }
  }
}

void diagnostic(std::string_view program, std::string_view text) {
  std::string line;
  line.reserve(program.size() + text.size() + 3);
  line.append(program).append(": ").append(text).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tb::sidecar
