// Dictation benchmark: `transcribe_audio` on a 10-second recording against
// whisper_full on the same samples with the same parameters, both on the
// tiny test model, alternating, in one process. Prints the medians and their
// ratio (goal: at most 1.1).
#include <whisper.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/dictation/transcribe_audio.h"
#include "base64_encode.h"
#include "tiny_model.h"

namespace {

// Appends the low `bytes` bytes of v, lowest first, the little-endian order WAV uses: 16000
// (0x3E80) in 4 bytes becomes 80 3E 00 00.
void put(std::string& s, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// 10 s of 16 kHz mono 16-bit audio as the recorder writes it, and the same
// samples as the floats the command hands to whisper.cpp.
void recording(std::string& wav, std::vector<float>& samples) {
  const int n = 160000;
  std::string data;
  for (int i = 0; i < n; ++i) {
    const double t = i / 16000.0;
    // The first factor swings between 0 and 1 four times a second, and the two tones add up to at
    // most 0.5 in size, so v * 32767 always fits in 16 bits.
    const double v = (0.5 + 0.5 * std::sin(2 * M_PI * 4 * t)) *
                     (0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 710 * t));
    const auto s = static_cast<std::int16_t>(v * 32767);
    // Going through the unsigned type keeps the sign bits out of the upper half of the 32-bit
    // value; -1 is written as FF FF.
    put(data, static_cast<std::uint16_t>(s), 2);
    // Taken from the rounded s rather than from v, so that the floats carry the same quantized
    // values as the WAV bytes.
    samples.push_back(s / 32768.0f);
  }
  wav = "RIFF";
  // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of
  // the data header, then the samples. Here that is 36 + 320000.
  put(wav, 36 + data.size(), 4);
  wav += "WAVEfmt ";
  // The fmt chunk in field order: its length, PCM, one channel, the sample rate, bytes per second
  // (16000 * 2) and bytes per frame.
  put(wav, 16, 4), put(wav, 1, 2), put(wav, 1, 2), put(wav, 16000, 4), put(wav, 32000, 4), put(wav, 2, 2);
  put(wav, 16, 2);
  wav += "data";
  put(wav, data.size(), 4);
  wav += data;
}

// Takes a copy, so sorting leaves the caller's run order intact for the verbose listing. v must
// not be empty; an even count yields the upper of the two middle values.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const auto dir = std::filesystem::temp_directory_path() / "tb-dictation-bench";
  std::filesystem::create_directories(dir / "resources/whisper");
  const std::string model = (dir / tb::kSpeechModelPath).string();
  if (!tb::test::write_tiny_whisper_model(model, tb::test::TinyModelScript::Words)) return 1;

  std::string wav;
  std::vector<float> samples;
  recording(wav, samples);
  const std::string payload = tb::test::encode_base64(wav);
  const int threads = tb::speech_thread_count(tb::available_processors());

  tb::SpeechSlot slot;
  const auto resources = [&] { return tb::Result<std::string, std::string>(dir.string()); };
  const auto command = [&] {
    auto out = tb::transcribe_audio(payload, std::nullopt, slot, tb::linked_speech_library(), resources);
    if (!out.ok()) std::fprintf(stderr, "transcribe_audio: %s\n", out.error().c_str());
  };

  // whisper.cpp's progress lines would be timed with the calls.
  whisper_log_set([](ggml_log_level, const char*, void*) {}, nullptr);
  whisper_context_params cp = whisper_context_default_params();
  cp.use_gpu = false;
  // Only the model is loaded here; each direct call creates and frees its own state, and that cost
  // is part of its time.
  whisper_context* ctx = whisper_init_from_file_with_params_no_state(model.c_str(), cp);
  if (!ctx) return 1;
  const auto direct = [&] {
    whisper_state* state = whisper_init_state(ctx);
    whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    p.greedy.best_of = 1;
    p.n_threads = threads;
    p.print_progress = false;
    p.language = nullptr;
    whisper_full_with_state(ctx, state, p, samples.data(), static_cast<int>(samples.size()));
    for (int i = 0; i < whisper_full_n_segments_from_state(state); ++i)
      (void)whisper_full_get_segment_text_from_state(state, i);
    whisper_free_state(state);
  };

  command();  // loads the model into the slot
  direct();
  std::vector<double> with_command, with_library;
  for (int i = 0; i < runs; ++i) {
    for (int which = 0; which < 2; ++which) {
      const auto start = std::chrono::steady_clock::now();
      // Even rounds time the command first, odd rounds the library, so neither side always has the
      // same place in a round.
      const bool via_command = which == (i & 1);
      if (via_command) command(); else direct();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      (via_command ? with_command : with_library).push_back(ms);
    }
  }
  whisper_free(ctx);
  std::filesystem::remove_all(dir);
  if (std::getenv("TB_BENCH_VERBOSE"))
    for (int i = 0; i < runs; ++i) std::printf("run %d: %.1f / %.1f ms\n", i, with_command[i], with_library[i]);
  const double c = median(with_command), l = median(with_library);
  std::printf("10 s recording, tiny test model, %d threads, %d runs each\n", threads, runs);
  std::printf("transcribe_audio     %8.1f ms\n", c);
  std::printf("whisper_full direct  %8.1f ms\n", l);
  std::printf("ratio                %8.3f  (goal <= 1.1)\n", c / l);
  return 0;
}
