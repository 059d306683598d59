/*
 * Gives the sidecars their basic text handling: strict UTF-8 stepping, white space trimming, code
 * point encoding, error wording and a child's environment list. One decoder step decides what a
 * character is, and both trimming and lossy repair advance by its result. When that step fails,
 * its out-parameter tells wrong bytes from input that merely stops early, and the repair loop
 * skips a different distance for each. No state is kept between calls.
 */
#include "tavelbrook/system_text.h"

#include <cstring>

extern char** environ;

namespace tb::sidecar {

// Returns the width of the character at i, or 0 with bad_len set; on success bad_len is left as it
// was. The first byte is read without a bounds check, so i must be below s.size().
std::size_t utf8_sequence_at(std::string_view s, std::size_t i, std::size_t& bad_len) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return 1;
  std::size_t width;
  // These bounds narrow the second byte alone. They refuse overlong forms (E0 80, F0 80),
  // surrogates (ED A0) and values past U+10FFFF (F4 90).
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) width = 2;
  else if (b >= 0xE0 && b <= 0xEF) {
    width = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    width = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    bad_len = 1;
    return 0;
  }
  for (std::size_t k = 1; k < width; ++k) {
    if (i + k >= s.size()) {
      // Zero means the input ended inside a so far valid sequence, unlike a wrong byte, which
      // reports at least 1.
      bad_len = 0;
      return 0;
    }
    const unsigned char c = static_cast<unsigned char>(s[i + k]);
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) {
      bad_len = k;
      return 0;
    }
  }
  return width;
}

namespace {

// Checks nothing itself: len must be the nonzero width utf8_sequence_at returned for the same i.
unsigned decode_at(std::string_view s, std::size_t i, std::size_t len) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  unsigned cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

bool is_white_space(unsigned cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t bad = 0;
    const std::size_t len = utf8_sequence_at(text, start, bad);
    if (len == 0 || !is_white_space(decode_at(text, start, len))) break;
    start += len;
  }
  std::size_t end = text.size();
  while (end > start) {
    std::size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
    std::size_t bad = 0;
    const std::size_t len = utf8_sequence_at(text, begin, bad);
    // A width short of the whole tail means stray bytes follow: for 20 80, begin backs up to the
    // space, but width 1 is not 2, so trimming stops.
    if (len != end - begin || !is_white_space(decode_at(text, begin, len))) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

std::string lossy_utf8(const std::string& bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad = 0;
    const std::size_t len = utf8_sequence_at(bytes, i, bad);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // E2 82 before a z is skipped as one unit of 2 bytes and leaves one mark; a truncated end
      // consumes all that remains.
      i += bad == 0 ? bytes.size() - i : bad;
    } else {
      out.append(bytes, i, len);
      i += len;
    }
  }
  return out;
}

// An addition displaces the inherited entry of the same name. Comparing with the "=" included
// keeps an addition named PATH from dropping PATHEXT.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& additions) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : additions)
      if (entry.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : additions) env.push_back(name + "=" + value);
  return env;
}

}  // namespace tb::sidecar
