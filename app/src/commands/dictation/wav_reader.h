// A WAV reader for what a recorder may send: integer PCM of 8, 16, 24 or 32
// bits and 32-bit IEEE float, in the plain and the extensible format header.
// The header is checked whole; the samples are read lazily. A data chunk that
// claims more than the file holds gives the samples that are present (a
// recorder that died before fixing its header still gives its audio), and
// never an allocation sized by the claim: a 56-byte file may claim 4 GiB.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace tb {

struct WavAudio {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t bits_per_sample = 0;
  bool is_float = false;
  std::string_view data;  // the data bytes present in the file, at most as many as claimed
};

// Reads the RIFF chunks of `bytes`; failure texts such as "missing fmt chunk"
// or "data chunk length is not a multiple of sample size". `bytes` must
// outlive the result.
Result<WavAudio, std::string> read_wav(std::string_view bytes);

// Every whole sample present, in file order (channels interleaved), as a
// float: integers are divided by 2^(bits-1), floats kept.
std::vector<float> wav_samples(const WavAudio& audio);

}  // namespace tb
