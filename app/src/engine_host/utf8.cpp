/*
 * Validates, encodes and trims UTF-8 held in byte strings. Trimming decodes characters backwards
 * from the end without checking them, so a text has to pass the validity check before it is
 * trimmed.
 */
#include "engine_host/utf8.h"

#include <cstdint>

#include "tavelbrook/line_protocol.h"

namespace tb {

// The engine programs' own check, which looks at eight bytes at a time.
bool is_valid_utf8(std::string_view text) { return sidecar::is_valid_utf8(text); }

namespace {

bool is_unicode_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

}  // namespace

// The value's size picks one to four bytes, each after the first carrying six bits: 0x20AC becomes
// E2 82 AC. Nothing is range-checked, so callers must keep cp at or below 0x10FFFF.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string_view trim_end_unicode_space(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t end = text.size();
  while (end > 0) {
    // Step back over one UTF-8 sequence; the text is known to be valid.
    std::size_t start = end - 1;
    while (start > 0 && (s[start] & 0xC0) == 0x80) --start;
    std::uint32_t cp = s[start];
    if (cp >= 0x80) {
      const std::size_t len = end - start;
      // Strips the length marker from the lead byte, leaving its payload bits: E3 80 80 starts as
      // 3 and ends as 0x3000, a space.
      cp &= len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07;
      for (std::size_t k = start + 1; k < end; ++k) cp = (cp << 6) | (s[k] & 0x3F);
    }
    if (!is_unicode_space(cp)) break;
    end = start;
  }
  // The result still points into the caller's bytes; empty or all-space text gives an empty view.
  return text.substr(0, end);
}

}  // namespace tb
