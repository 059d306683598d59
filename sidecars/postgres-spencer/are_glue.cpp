// Glue between UTF-8 text and the engine: code points in, byte offsets out,
// and the find-all loop with its rule for empty matches right after a match.
#include "are_glue.h"

namespace are {

namespace {

// Decodes UTF-8; a malformed sequence yields U+FFFD for its first byte.
std::vector<chr> decode(std::string_view s, std::vector<std::size_t>* offsets) {
  std::vector<chr> out;
  out.reserve(s.size() < 4 ? 4 : s.size());
  if (offsets) offsets->reserve(s.size() + 1);
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = 1;
    chr cp = 0xFFFD;
    if (c < 0x80) {
      cp = c;
    } else {
      std::size_t need = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      if (need > 0 && i + need <= s.size()) {
        chr v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
        bool good = true;
        for (std::size_t k = 1; k < need; ++k) {
          const unsigned char cc = static_cast<unsigned char>(s[i + k]);
          if ((cc & 0xC0) != 0x80) {
            good = false;
            break;
          }
          v = (v << 6) | (cc & 0x3F);
        }
        if (good) {
          cp = v;
          len = need;
        }
      }
    }
    if (offsets) offsets->push_back(i);
    out.push_back(cp);
    i += len;
  }
  if (offsets) offsets->push_back(s.size());
  return out;
}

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

CompiledAre::~CompiledAre() {
  if (re_) pg_regfree(re_.get());
}

std::vector<chr> to_code_points(std::string_view text) { return decode(text, nullptr); }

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

std::variant<std::vector<AreMatch>, SearchError> find_all_matches(const CompiledAre& re, std::string_view subject) {
  std::vector<std::size_t> table;
  const std::vector<chr> cps = decode(subject, &table);
  const std::size_t n = cps.size();
  const std::size_t ngroups = re.group_count();
  std::vector<regmatch_t> slots(ngroups + 1, regmatch_t{0, 0});
  auto byte_at = [&](regoff_t k) {
    return static_cast<std::size_t>(k) < table.size() ? table[static_cast<std::size_t>(k)] : subject.size();
  };
  std::vector<AreMatch> out;
  // The DFAs built by one search serve the next ones on the same subject.
  std::unique_ptr<ExecCache, void (*)(ExecCache*)> cache(pg_regexec_cache_new(), pg_regexec_cache_free);
  if (!cache) return SearchError{REG_ESPACE, error_message(REG_ESPACE)};
  std::size_t j = 0;
  bool have_prev = false;
  regoff_t prev_end = 0;
  for (;;) {
    const int r = pg_regexec_cached(re.raw(), cps.data(), n, j, nullptr, slots.size(), slots.data(), 0, cache.get());
    if (r == REG_NOMATCH) break;
    if (r != REG_OKAY) return SearchError{r, error_message(r)};
    const regoff_t s = slots[0].rm_so, e = slots[0].rm_eo;
    if (have_prev && prev_end == e && s == e) {
      if (j >= n) break;
      ++j;
      continue;
    }
    AreMatch m;
    m.start = byte_at(s);
    m.end = byte_at(e);
    for (std::size_t k = 1; k <= ngroups; ++k) {
      if (slots[k].rm_so < 0 || slots[k].rm_eo < 0) {
        m.groups.emplace_back(std::nullopt);
      } else {
        m.groups.emplace_back(std::make_pair(byte_at(slots[k].rm_so), byte_at(slots[k].rm_eo)));
      }
    }
    out.push_back(std::move(m));
    j = std::max<std::size_t>(j + 1, static_cast<std::size_t>(e));
    prev_end = e;
    have_prev = true;
    if (j > n) break;
  }
  return out;
}

}  // namespace are
