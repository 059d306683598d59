/*
 * Turns base64 text into bytes in one pass, or stops with a message naming the fault. A table
 * built at compile time maps each character to its 6-bit value, or to -1. The decoder settles
 * length and padding first, then shifts the values into a small bit buffer and takes out a byte
 * whenever at least eight bits are held.
 */
#include "commands/dictation/base64.h"

#include <array>
#include <cstdio>

namespace tb {
namespace {

constexpr std::array<int, 256> kValues = [] {
  std::array<int, 256> t{};
  t.fill(-1);
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
  return t;
}();

std::string at(const char* what, unsigned char c, std::size_t offset) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s 0x%02X at offset %zu", what, c, offset);
  return buf;
}

}  // namespace

Result<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0)
    return Err{"invalid length " + std::to_string(text.size()) + " (not a multiple of 4)"};
  std::size_t padding = 0;
  // A non-empty text has at least four characters here, so the second last one exists.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t symbols = text.size() - padding;

  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int v = kValues[c];
    if (v < 0) return Err{at(c == '=' ? "misplaced padding" : "invalid symbol", c, i)};
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    held += 6;
    // For "TQ==" the values 19 and 16 make twelve bits: 0x4D goes out and four zero bits stay.
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> held));
      bits &= (1u << held) - 1;
    }
  }
  // Left-over bits belong to no byte; a canonical encoder writes them as zero.
  if (bits != 0) return Err{at("invalid last symbol", static_cast<unsigned char>(text[symbols - 1]), symbols - 1)};
  return out;
}

}  // namespace tb
