/*
 * Parses a WAV file into its format and a view of its sample bytes, which a second call converts
 * to floats. read_wav walks the RIFF chunks, has read_format check the fmt chunk, and finishes at
 * the first data chunk, which must come after a fmt chunk. read_format lets through only widths of
 * 8, 16, 24 or 32 bits, and both the data length check and wav_samples rely on that when they
 * divide by the sample width.
 */
#include "commands/dictation/wav_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tb {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Little-endian and built byte by byte, so alignment and the machine's byte order do not matter:
// 0x80 0x3E gives 16000. The caller makes sure that at + 1 lies inside `b`.
std::uint16_t u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t u32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

struct Format {
  std::uint16_t channels;
  std::uint32_t sample_rate;
  std::uint16_t bits;
  bool is_float;
};

Result<Format, std::string> read_format(std::string_view chunk) {
  if (chunk.size() < 16) return Err{std::string("fmt chunk too short")};
  std::uint16_t tag = u16(chunk, 0);
  Format f{u16(chunk, 2), u32(chunk, 4), u16(chunk, 14), false};
  const std::uint16_t block_align = u16(chunk, 12);
  if (tag == kFormatExtensible) {
    if (chunk.size() < 40) return Err{std::string("extensible fmt chunk too short")};
    // The sub-format GUID starts with the plain format tag.
    tag = u16(chunk, 24);
    const std::uint16_t valid_bits = u16(chunk, 18);
    // Zero is accepted as unstated. Samples narrower than their container, such as 24 valid bits
    // in 32, are refused.
    if (valid_bits != 0 && valid_bits != f.bits)
      return Err{"unsupported valid bits per sample " + std::to_string(valid_bits)};
  }
  if (f.channels == 0) return Err{std::string("channel count is zero")};
  if (tag == kFormatPcm) {
    if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32)
      return Err{"unsupported PCM bits per sample " + std::to_string(f.bits)};
  } else if (tag == kFormatFloat) {
    if (f.bits != 32) return Err{"unsupported float bits per sample " + std::to_string(f.bits)};
    f.is_float = true;
  } else {
    return Err{"unsupported format tag " + std::to_string(tag)};
  }
  // Stereo at 16 bits needs 2 * 2 = 4. The product is taken in 32 bits, since a large channel
  // count would not fit in 16.
  if (block_align != static_cast<std::uint32_t>(f.channels) * (f.bits / 8))
    return Err{"block align " + std::to_string(block_align) + " does not fit the format"};
  return f;
}

}  // namespace

Result<WavAudio, std::string> read_wav(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
    return Err{std::string("missing RIFF/WAVE header")};
  std::optional<Format> format;
  std::size_t at = 12;
  // `at` never passes the end, so the subtraction cannot wrap. Fewer than 8 bytes cannot hold
  // another chunk header.
  while (bytes.size() - at >= 8) {
    const std::string_view id = bytes.substr(at, 4);
    const std::uint32_t length = u32(bytes, at + 4);
    at += 8;
    if (id == "fmt ") {
      if (length > bytes.size() - at) return Err{std::string("fmt chunk runs past the end of the file")};
      auto f = read_format(bytes.substr(at, length));
      if (!f.ok()) return Err{std::move(f).error()};
      format = f.value();
    } else if (id == "data") {
      if (!format) return Err{std::string("missing fmt chunk")};
      const std::uint32_t sample_bytes = format->bits / 8;
      // This tests the claimed length. The bytes really present may still end inside a sample.
      if (length % sample_bytes != 0) return Err{std::string("data chunk length is not a multiple of sample size")};
      WavAudio audio;
      audio.channels = format->channels;
      audio.sample_rate = format->sample_rate;
      audio.bits_per_sample = format->bits;
      audio.is_float = format->is_float;
      audio.data = bytes.substr(at, std::min<std::size_t>(length, bytes.size() - at));
      return audio;
    }
    // Chunks are padded to an even length.
    const std::uint64_t skip = static_cast<std::uint64_t>(length) + (length & 1u);
    if (skip >= bytes.size() - at) break;
    at += static_cast<std::size_t>(skip);
  }
  return Err{std::string(format ? "missing data chunk" : "missing fmt chunk")};
}

std::vector<float> wav_samples(const WavAudio& audio) {
  const std::size_t width = audio.bits_per_sample / 8;
  // The division drops a partial last sample: 7 bytes at 16 bits give 3 samples.
  const std::size_t present = audio.data.size() / width;
  std::vector<float> out(present);
  // At 16 bits this is 1/32768, so -32768 becomes -1.0 and 16384 becomes 0.5.
  const float scale = 1.0f / static_cast<float>(1ull << (audio.bits_per_sample - 1));
  const auto* p = reinterpret_cast<const unsigned char*>(audio.data.data());
  for (std::size_t i = 0; i < present; ++i, p += width) {
    if (audio.is_float) {
      std::uint32_t raw = static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
      float value;
      std::memcpy(&value, &raw, sizeof value);
      out[i] = value;
      continue;
    }
    std::int64_t value;
    switch (width) {
      case 1: value = static_cast<std::int64_t>(p[0]) - 128; break;  // 8-bit WAV is unsigned
      case 2: value = static_cast<std::int16_t>(p[0] | p[1] << 8); break;
      case 3:
        // The three bytes go to the top of the word so that their sign lands in bit 31, and the
        // shift back by 8 extends it: FF FF FF becomes -1.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16 |
                                          static_cast<std::uint32_t>(p[2]) << 24) >> 8;
        break;
      default: value = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24); break;
    }
    out[i] = static_cast<float>(value) * scale;
  }
  return out;
}

}  // namespace tb
