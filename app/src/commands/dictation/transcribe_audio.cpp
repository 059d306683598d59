/*
 * Takes a dictation request from base64 text to a trimmed transcript and returns at the first
 * failure with its message. prepare_audio checks and decodes the payload before the model is
 * touched, loaded_model fills the slot on first use, and transcribe_audio then takes the slot's
 * lock for the decoding itself. Between those two steps the lock is free, which is harmless to the
 * model pointer because a filled slot keeps its model.
 */
#include "commands/dictation/transcribe_audio.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>

#include "commands/dictation/base64.h"
#include "commands/dictation/wav_reader.h"
#include "commands/filesystem/system_text.h"

namespace tb {
namespace {

using Text = Result<std::string, std::string>;

Err<std::string> fail(std::string message) { return Err{std::move(message)}; }

std::string transcription_failed(std::size_t wav_bytes, const std::string& reason) {
  return "Transcription failed (wav=" + std::to_string(wav_bytes) + "bytes): " + reason;
}

// whisper.cpp of this version returns -7 and -8 where older ones returned 7
// and 8 for a failed encoder and decoder; both forms get the plain text.
std::string status_reason(int status) {
  switch (status) {
    case -1: return "Failed to calculate the spectrogram for some reason.";
    case 7: case -7: return "Failed to run the encoder.";
    case 8: case -8: return "Failed to run the decoder.";
    default: return "Generic whisper error. Varies depending on the function. Error code: " + std::to_string(status);
  }
}

// Length of a Unicode white-space character at the front or back of `s`, or 0.
std::size_t space_at(std::string_view s, bool back) {
  // Each entry is a whole multi-byte sequence, so a match removes a complete character and never
  // leaves half of one behind.
  static constexpr std::string_view kWide[] = {
      "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
      "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
  if (s.empty()) return 0;
  const char c = back ? s.back() : s.front();
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  for (std::string_view w : kWide)
    if (back ? s.ends_with(w) : s.starts_with(w)) return w.size();
  return 0;
}

// Strips one character per pass until space_at answers 0. It also answers 0 for an empty view, so
// text of nothing but white space ends as an empty string.
std::string trim_space(std::string_view s) {
  while (std::size_t n = space_at(s, false)) s.remove_prefix(n);
  while (std::size_t n = space_at(s, true)) s.remove_suffix(n);
  return std::string(s);
}

// Loads the model into the slot unless a caller did so first. Loading and
// transcribing share one lock, so a second dictation during the first load
// waits for it instead of loading the model twice.
Result<SpeechModel*, std::string> loaded_model(SpeechSlot& slot, SpeechLibrary& library,
                                               const std::function<Text()>& resource_dir) {
  if (SpeechModel* model = slot.model.load()) return model;
  std::lock_guard<std::mutex> hold(slot.lock);
  // Looked up again under the lock, because another caller may have finished the load while this
  // one was waiting.
  if (SpeechModel* model = slot.model.load()) return model;

  Text dir = resource_dir();
  if (!dir.ok()) return fail(std::move(dir).error());
  std::string path = dir.value();
  if (path.empty() || path.back() != '/') path += '/';
  path += kSpeechModelPath;
  // A path that the conversion changes is refused before the library sees it.
  if (lossy_utf8(path) != path) return fail("model path contains non-UTF8 bytes");

  auto loaded = library.load(path);
  // A load may also succeed with a null pointer, which counts as a failure. The details go to
  // stderr and the caller gets one general message. The slot stays empty, so the next call tries
  // the load again.
  if (!loaded.ok() || !loaded.value()) {
    const std::string why = loaded.ok() ? "Failed to create a new whisper context." : loaded.error();
    std::cerr << "[tavelbrook:dictation] Whisper model load failed at " << path << ": " << why << "\n";
    return fail("Whisper model could not be loaded \u2014 check app install integrity");
  }
  // The slot owns the model before the pointer is published, so a caller that takes the early
  // return above without the lock gets a model that is already in place.
  slot.owner = std::move(loaded).value();
  slot.model.store(slot.owner.get());
  if (slot.model.load() == nullptr) return fail("Whisper ctx vanished after set");
  return slot.model.load();
}

}  // namespace

Result<PreparedAudio, std::string> prepare_audio(std::string_view audio_base64) {
  if (audio_base64.size() > kMaxAudioBase64Chars)
    return fail("Audio payload exceeds the " + std::to_string(kMaxAudioBase64Chars / 1'000'000) + " MB limit");
  auto decoded = decode_base64(audio_base64);
  if (!decoded.ok()) return fail("Base64 decode failed: " + decoded.error());
  const std::vector<std::uint8_t>& bytes = decoded.value();
  // From here on at least 44 bytes exist, so the substr at offset 8 cannot throw.
  if (bytes.size() < kMinWavBytes) return fail("Audio data too short");
  const std::string_view file(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (file.substr(0, 4) != "RIFF" || file.substr(8, 4) != "WAVE")
    return fail("Invalid WAV file: missing RIFF/WAVE magic bytes");

  // The result's data is a view into `bytes`, so the decoded buffer must live until wav_samples
  // has made its floats.
  auto wav = read_wav(file);
  if (!wav.ok()) return fail("WAV parse: " + wav.error());
  const WavAudio& audio = wav.value();
  if (audio.sample_rate != kSpeechSampleRate)
    return fail("Whisper requires 16 kHz audio; got " + std::to_string(audio.sample_rate) + " Hz. Resample upstream.");

  PreparedAudio out;
  out.wav_bytes = bytes.size();
  std::vector<float> samples = wav_samples(audio);
  if (audio.channels == 1) {
    out.samples = std::move(samples);
  } else if (audio.channels == 2) {
    out.samples.reserve(samples.size() / 2);
    // Each left and right pair is averaged: 0.5 and 0.25 give 0.375. The bound i + 1 drops a lone
    // last sample, which a file cut off in the middle of a frame can leave.
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) out.samples.push_back((samples[i] + samples[i + 1]) * 0.5f);
  } else {
    return fail("Whisper requires mono or stereo audio; got " + std::to_string(audio.channels) + " channels");
  }
  return out;
}

SpeechSlot& process_speech_slot() {
  // Built on the first call, which C++ makes thread-safe, and shared by every later call, so they
  // all meet at the same lock and model.
  static SpeechSlot slot;
  return slot;
}

Result<std::string, std::string> application_resource_dir() {
  std::string exe(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (n < 0) return fail(std::strerror(errno));
  // readlink cuts a longer path short without an error and adds no terminator, so a completely
  // filled buffer is taken as too long.
  if (static_cast<std::size_t>(n) >= exe.size()) return fail("executable path too long");
  exe.resize(static_cast<std::size_t>(n));
  const auto slash = exe.rfind('/');
  if (slash == std::string::npos) return fail("executable path has no folder");
  return exe.substr(0, slash) + "/../Resources";
}

unsigned available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The call can fail, for instance when the kernel's mask is larger than cpu_set_t. The fallback
  // may itself return 0, which speech_thread_count turns into 4.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

int speech_thread_count(unsigned processors) {
  if (processors == 0) return 4;
  return static_cast<int>(std::min(processors, 8u));
}

Result<std::string, std::string> transcribe_audio(std::string_view audio_base64,
                                                  const std::optional<std::string>& language,
                                                  SpeechSlot& slot, SpeechLibrary& library,
                                                  const std::function<Text()>& resource_dir) {
  // Comes before the model is loaded, so a bad payload costs no load.
  auto prepared = prepare_audio(audio_base64);
  if (!prepared.ok()) return fail(std::move(prepared).error());
  const PreparedAudio& audio = prepared.value();

  // Takes and releases the slot's lock itself, so it has to finish before the guard below is made:
  // std::mutex is not recursive.
  auto model = loaded_model(slot, library, resource_dir);
  if (!model.ok()) return fail(std::move(model).error());

  // One transcription at a time: whisper.cpp's compute threads already use
  // every processor, and a second run would only double the memory.
  std::lock_guard<std::mutex> hold(slot.lock);
  // Declared after the guard and therefore destroyed before it, so this state's memory is freed
  // before the next transcription can start.
  std::unique_ptr<SpeechState> state = model.value()->create_state();
  if (!state) return fail("create_state: Failed to create a new whisper context.");

  SpeechParams params;
  params.threads = speech_thread_count(available_processors());
  if (language) {
    // The whisper.cpp side passes the language on as a C string, which an embedded null would cut
    // short.
    if (language->find('\0') != std::string::npos) return fail("Language contains null byte");
    params.language = *language;
  }
  // A WAV file with an empty data chunk passes prepare_audio and is stopped here.
  if (audio.samples.empty()) return fail(transcription_failed(audio.wav_bytes, "Input sample buffer was empty."));

  auto ran = state->run(audio.samples, params);
  if (!ran.ok()) return fail(transcription_failed(audio.wav_bytes, ran.error()));
  const SpeechRun* run = &ran.value();
  if (run->status != 0) return fail(transcription_failed(audio.wav_bytes, status_reason(run->status)));

  std::string text;
  for (std::size_t i = 0; i < run->segments.size(); ++i) {
    // One segment without text fails the whole call, so a transcript never has an unmarked gap.
    if (!run->segments[i]) return fail("segment " + std::to_string(i) + " decode: Whisper returned a null pointer.");
    text += lossy_utf8(*run->segments[i]);
  }
  std::string transcript = trim_space(text);
  // The check follows the trimming, so segments holding only white space count as empty too.
  if (transcript.empty())
    return fail("Empty transcription (wav=" + std::to_string(audio.wav_bytes) +
                "bytes, segments=" + std::to_string(run->segments.size()) + ")");
  return transcript;
}

Result<std::string, std::string> transcribe_audio(std::string_view audio_base64,
                                                  const std::optional<std::string>& language) {
  return transcribe_audio(audio_base64, language, process_speech_slot(), linked_speech_library(),
                          application_resource_dir);
}

}  // namespace tb
