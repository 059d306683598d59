// transcribe_audio: a short spoken prompt, sent by the page as a base64 WAV
// file, turned into text by the speech model among the application's
// resources. Every failure is a message string for the page to show.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/dictation/speech_library.h"
#include "core/result.h"

namespace tb {

// Refused before decoding, so the decoded audio stays under 18,750,000 bytes.
inline constexpr std::size_t kMaxAudioBase64Chars = 25'000'000;
inline constexpr std::size_t kMinWavBytes = 44;
inline constexpr std::uint32_t kSpeechSampleRate = 16'000;
inline constexpr const char* kSpeechModelPath = "resources/whisper/ggml-tiny-q5_1.bin";

struct PreparedAudio {
  std::vector<float> samples;  // mono, 16 kHz
  std::size_t wav_bytes = 0;   // decoded file size, named in failure texts
};

// Checks and decodes the payload into the samples the model takes.
Result<PreparedAudio, std::string> prepare_audio(std::string_view audio_base64);

// The one loaded model of a run and the lock that serialises loading it and
// every transcription. The model is set once and never replaced.
struct SpeechSlot {
  std::mutex lock;
  std::atomic<SpeechModel*> model{nullptr};
  std::unique_ptr<SpeechModel> owner;
};

SpeechSlot& process_speech_slot();

// The application's resource folder: "Resources" beside the folder of the
// running executable, as in an application bundle.
Result<std::string, std::string> application_resource_dir();

// The processors this process may run on (its affinity mask, so that a
// program pinned to a few processors does not start threads that only wait
// for each other); 0 when unknown.
unsigned available_processors();

// Decoding threads: the processors, at most 8; 4 when unknown. whisper.cpp's
// threads meet at a spinning barrier after every step of the network, so
// more threads than processors make a transcription many times slower.
int speech_thread_count(unsigned processors);

// The whole command against the given slot, library and resource folder.
Result<std::string, std::string> transcribe_audio(std::string_view audio_base64,
                                                  const std::optional<std::string>& language,
                                                  SpeechSlot& slot, SpeechLibrary& library,
                                                  const std::function<Result<std::string, std::string>()>& resource_dir);

// The command as the dispatcher runs it: process-wide slot, whisper.cpp, the
// application's resource folder.
Result<std::string, std::string> transcribe_audio(std::string_view audio_base64,
                                                  const std::optional<std::string>& language);

}  // namespace tb
