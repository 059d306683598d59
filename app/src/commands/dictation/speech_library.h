// The seam to the speech-recognition library: load a model file once, then
// per call create a decoding state and run one whole greedy transcription on
// 16 kHz mono float samples. The program links whisper.cpp behind it
// (whisper_library.cpp); tests put stand-ins around it.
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
  int status = 0;  // the library's own code, 0 for success
  std::vector<std::optional<std::string>> segments;  // nullopt: the library gave no text
};

// One call's decoding state; destroying it frees it.
class SpeechState {
 public:
  virtual ~SpeechState() = default;
  // The library's status and segment texts, or the text of a failure that
  // the library raised instead of returning a status.
  virtual Result<SpeechRun, std::string> run(const std::vector<float>& samples, const SpeechParams& params) = 0;
};

class SpeechModel {
 public:
  virtual ~SpeechModel() = default;
  // A fresh decoding state, or null when the library could not create one.
  virtual std::unique_ptr<SpeechState> create_state() = 0;
};

class SpeechLibrary {
 public:
  virtual ~SpeechLibrary() = default;
  // The model from the file at `path`, or the library's description of why not.
  virtual Result<std::unique_ptr<SpeechModel>, std::string> load(const std::string& path) = 0;
};

// whisper.cpp, as linked into the program.
SpeechLibrary& linked_speech_library();

}  // namespace tb
