// The seam to a speech-recognition library: load a model file once, then run
// one whole greedy transcription per call on 16 kHz mono float samples.
//
// This build links no speech library (whisper.cpp is not packaged for the
// platform it is built on), so `linked_speech_library` answers null and
// dictation reports that speech recognition is not part of the build. Every
// step around the library — audio checks, model path, the one model slot and
// its lock, segment joining — is real and runs against any library given.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace tb {

struct SpeechParams {
  int threads = 4;
  std::optional<std::string> language;  // none: the library detects it
};

struct SpeechRun {
  int status = 0;  // the library's own code: 0 ok, -1 spectrogram, 7 encoder, 8 decoder
  std::vector<std::optional<std::string>> segments;  // nullopt: the library gave no text
};

class SpeechModel {
 public:
  virtual ~SpeechModel() = default;
  // Creates a decoding state for this call and runs the transcription;
  // nullopt when no state could be created.
  virtual std::optional<SpeechRun> transcribe(const std::vector<float>& samples, const SpeechParams& params) = 0;
};

class SpeechLibrary {
 public:
  virtual ~SpeechLibrary() = default;
  // The model from the file at `path`, or the library's description of why not.
  virtual Result<std::unique_ptr<SpeechModel>, std::string> load(const std::string& path) = 0;
};

// The library this build was linked with, or null.
SpeechLibrary* linked_speech_library();

}  // namespace tb
