// Glue between UTF-8 text and the engine: code points in, byte offsets out,
// and the find-all loop with its rule for empty matches right after a match.
#include "are_glue.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace are {

namespace {

// Decodes UTF-8 into `out` (and the byte offset of every code point, then
// the length, into `offsets` when given); a malformed sequence yields U+FFFD
// for its first byte. Runs of ASCII go eight bytes at a time.
template <typename Off>
void decode_into(std::string_view s, std::vector<chr>& out, std::vector<Off>* offsets) {
  // No code point takes less than one byte of input, so s.size() slots are enough for the raw
  // writes through o and t below; k never passes i. Both vectors are cut to their real length at
  // the end.
  out.resize(s.size());
  if (offsets) offsets->resize(s.size() + 1);
  chr* o = out.data();
  Off* t = offsets ? offsets->data() : nullptr;
  const unsigned char* d = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0, k = 0;
  while (i < n) {
    if (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, d + i, 8);
      // The ASCII bytes at the block's start (on a little-endian machine the
      // first byte is the lowest; elsewhere whole blocks only).
      const std::uint64_t high = w & 0x8080808080808080ull;
      // A clear top bit in all eight bytes means eight ASCII characters. Since i + 8 <= n and k <=
      // i, writing eight entries from k stays inside both arrays.
      if (high == 0) {
#if defined(__SSE2__)
        // Widen the eight bytes to eight code points in two stores.
        const __m128i zero = _mm_setzero_si128();
        const __m128i w16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + i)), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + k), _mm_unpacklo_epi16(w16, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + k + 4), _mm_unpackhi_epi16(w16, zero));
        // The vector store fits only four-byte offsets: base i plus 0 to 7 gives the eight
        // positions. Wider offsets take the plain loop.
        if constexpr (sizeof(Off) == 4) {
          if (t) {
            const __m128i base = _mm_set1_epi32(static_cast<int>(i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t + k), _mm_add_epi32(base, _mm_setr_epi32(0, 1, 2, 3)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t + k + 4), _mm_add_epi32(base, _mm_setr_epi32(4, 5, 6, 7)));
          }
        } else if (t) {
          for (std::size_t b = 0; b < 8; ++b) t[k + b] = static_cast<Off>(i + b);
        }
#else
        for (std::size_t b = 0; b < 8; ++b) o[k + b] = d[i + b];
        if (t)
          for (std::size_t b = 0; b < 8; ++b) t[k + b] = static_cast<Off>(i + b);
#endif
        i += 8;
        k += 8;
        continue;
      }
      // Here high is not zero, so the count is below 64 and run below 8. For the bytes 'a', 'b',
      // 0xC3 the lowest set bit is bit 23, and 23 / 8 = 2 ASCII bytes are copied. As run < 8 and i
      // + 8 <= n, d[i] below is still in range.
      const std::size_t run =
          std::endian::native == std::endian::little ? static_cast<std::size_t>(std::countr_zero(high)) / 8 : 0;
      for (std::size_t b = 0; b < run; ++b) {
        o[k + b] = d[i + b];
        if (t) t[k + b] = static_cast<Off>(i + b);
      }
      i += run;
      k += run;
    }
    const unsigned char c = d[i];
    // These defaults stand for a malformed byte: one byte consumed, U+FFFD produced.
    std::size_t len = 1;
    chr cp = 0xFFFD;
    if (c < 0x80) {
      cp = c;
    } else {
      std::size_t need = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      // The length test keeps the loop from reading past the input when the text ends in the
      // middle of a sequence.
      if (need > 0 && i + need <= n) {
        // The mask strips the length marker from the lead byte, and each continuation byte then
        // adds six bits. For 0xC3 0xA9, v starts at 3 and becomes (3 << 6) | 0x29 = 0xE9.
        chr v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
        bool good = true;
        for (std::size_t j = 1; j < need; ++j) {
          const unsigned char cc = d[i + j];
          if ((cc & 0xC0) != 0x80) {
            good = false;
            break;
          }
          v = (v << 6) | (cc & 0x3F);
        }
        // len grows only for a complete sequence. After a broken one the next round starts at the
        // very next byte, so 0xE2 'A' 'B' yields U+FFFD, 'A', 'B' and loses no text.
        if (good) {
          cp = v;
          len = need;
        }
      }
    }
    if (t) t[k] = static_cast<Off>(i);
    o[k++] = cp;
    i += len;
  }
  out.resize(k);
  // The extra entry maps the position after the last code point to the byte length, so a match
  // ending at the end of the text converts like any other.
  if (offsets) {
    (*offsets)[k] = static_cast<Off>(n);
    offsets->resize(k + 1);
  }
}

std::vector<chr> decode(std::string_view s, std::vector<std::size_t>* offsets) {
  std::vector<chr> out;
  decode_into(s, out, offsets);
  // Storage is reserved even for empty text, so that data() of the result points at real memory
  // when it is handed to the engine.
  if (out.capacity() < 4) out.reserve(4);
  return out;
}

// Decodes and encodes again, so that a stray byte in the buffer comes out as U+FFFD (bytes EF BF
// BD). The buffer must be NUL-terminated, since the copy into raw stops at the first NUL.
std::string lossy(const char* buf) {
  std::string raw(buf);
  std::string out;
  std::vector<std::size_t> offs;
  const std::vector<chr> cps = decode(raw, &offs);
  for (chr c : cps) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace

std::string error_message(int code) {
  std::vector<char> buf(512, '\0');
  pg_regerror(code, nullptr, buf.data(), buf.size());
  return lossy(buf.data());
}

std::string CompileError::text() const { return "Spencer ARE error " + std::to_string(code) + ": " + message; }
std::string SearchError::text() const { return "Spencer ARE error " + std::to_string(code) + ": " + message; }

// re_ is null once the object has been moved from, as happens when compile_regex returns its
// result. The engine's own data goes first; the regex_t itself is then released by its owner.
CompiledAre::~CompiledAre() {
  if (re_) pg_regfree(re_.get());
}

std::vector<chr> to_code_points(std::string_view text) { return decode(text, nullptr); }

// Malformed UTF-8 in the pattern does not fail here: it is compiled as U+FFFD. A compile error is
// returned as a value together with its message.
std::variant<CompiledAre, CompileError> compile_regex(std::string_view pattern, const AreFlags& flags) {
  const std::vector<chr> cps = to_code_points(pattern);
  int options = REG_ADVANCED;
  if (flags.ignore_case) options |= REG_ICASE;
  if (flags.expanded) options |= REG_EXPANDED;
  if (flags.newline) options |= REG_NEWLINE;
  auto re = std::make_unique<regex_t>();
  const int code = pg_regcomp(re.get(), cps.data(), cps.size(), options, 0);
  if (code == REG_OKAY) return CompiledAre(std::move(re));
  return CompileError{error_message(code), code};
}

namespace {

// Works in code point positions throughout and converts to byte offsets only when a match is
// stored; table is the offset list made by decode_into for the same subject.
template <typename Off>
std::variant<std::vector<AreMatch>, SearchError> find_all(const CompiledAre& re, std::string_view subject,
                                                          const std::vector<chr>& cps, const std::vector<Off>& table,
                                                          std::size_t max_matches) {
  const std::size_t n = cps.size();
  const std::size_t ngroups = re.group_count();
  // Slot 0 is the whole match and slots 1 to ngroups are the capture groups.
  std::vector<regmatch_t> slots(ngroups + 1, regmatch_t{0, 0});
  auto byte_at = [&](regoff_t k) {
    return static_cast<std::size_t>(k) < table.size() ? static_cast<std::size_t>(table[static_cast<std::size_t>(k)])
                                                      : subject.size();
  };
  std::vector<AreMatch> out;
  // The DFAs built by one search serve the next ones on the same subject.
  std::unique_ptr<ExecCache, void (*)(ExecCache*)> cache(pg_regexec_cache_new(), pg_regexec_cache_free);
  if (!cache) return SearchError{REG_ESPACE, error_message(REG_ESPACE)};
  std::size_t j = 0;
  bool have_prev = false;
  regoff_t prev_end = 0;
  while (out.size() < max_matches) {
    // The whole subject is passed along with the start position j, not a shortened subject, so the
    // engine can still see the text before j.
    const int r = pg_regexec_cached(re.raw(), cps.data(), n, j, nullptr, slots.size(), slots.data(), 0, cache.get());
    if (r == REG_NOMATCH) break;
    if (r != REG_OKAY) return SearchError{r, error_message(r)};
    const regoff_t s = slots[0].rm_so, e = slots[0].rm_eo;
    // Drops an empty match lying exactly at the end of the previous match and retries one code
    // point on. With a* on "baa" the matches are 0-0 and 1-3; the empty one at 3 is dropped, and
    // as j is already n the loop ends.
    if (have_prev && prev_end == e && s == e) {
      if (j >= n) break;
      ++j;
      continue;
    }
    AreMatch& m = out.emplace_back();
    m.start = byte_at(s);
    m.end = byte_at(e);
    if (ngroups > 0) {
      m.groups.reserve(ngroups);
      for (std::size_t k = 1; k <= ngroups; ++k) {
        // A group that took no part in the match has negative offsets and becomes nullopt, which
        // keeps it apart from a group that matched empty text.
        if (slots[k].rm_so < 0 || slots[k].rm_eo < 0) {
          m.groups.emplace_back(std::nullopt);
        } else {
          m.groups.emplace_back(std::make_pair(byte_at(slots[k].rm_so), byte_at(slots[k].rm_eo)));
        }
      }
    }
    // The step of at least one is what ends the loop for empty matches: with x* on "a", the match
    // at 0 moves j to 1, and the one at 1 moves it to 2, past n.
    j = std::max<std::size_t>(j + 1, static_cast<std::size_t>(e));
    prev_end = e;
    have_prev = true;
    if (j > n) break;
  }
  return out;
}

}  // namespace

std::variant<std::vector<AreMatch>, SearchError> find_all_matches(const CompiledAre& re, std::string_view subject,
                                                                  std::size_t max_matches) {
  std::vector<chr> cps;
  // The largest value stored is the subject's size, so below this limit 32-bit offsets suffice.
  // They halve the table for 64-bit builds and allow the vector store in decode_into.
  if (subject.size() < 0xFFFFFFFFu) {
    std::vector<std::uint32_t> table;
    decode_into(subject, cps, &table);
    return find_all(re, subject, cps, table, max_matches);
  }
  std::vector<std::size_t> table;
  decode_into(subject, cps, &table);
  return find_all(re, subject, cps, table, max_matches);
}

}  // namespace are
