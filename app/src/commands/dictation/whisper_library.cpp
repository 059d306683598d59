// The speech library seam over whisper.cpp's public interface. The model is
// loaded without a state so that each transcription gets a state of its own,
// freed when the call ends; the context holds only the read-only weights.
//
// whisper.cpp is C++ inside: a damaged model file or an allocation failure can
// surface as an exception through its C interface. Each call catches them
// here, so a failure is a message and never ends the program.
#include <whisper.h>

#include <exception>

#include "commands/dictation/speech_library.h"

namespace tb {
namespace {

// What whisper.cpp says when it returns no context or no state.
constexpr const char* kNoContext = "Failed to create a new whisper context.";

// Memory set aside for token-level timing; timing itself stays off.
constexpr std::size_t kTimingMemory = 128u * 1024 * 1024;

class WhisperState final : public SpeechState {
 public:
  WhisperState(whisper_context* ctx, whisper_state* state) : ctx_(ctx), state_(state) {}
  ~WhisperState() override { whisper_free_state(state_); }
  WhisperState(const WhisperState&) = delete;
  WhisperState& operator=(const WhisperState&) = delete;

  Result<SpeechRun, std::string> run(const std::vector<float>& samples, const SpeechParams& params) override {
    whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    p.greedy.best_of = 1;
    p.n_threads = params.threads;
    p.translate = false;
    p.print_special = false;
    p.print_progress = false;
    p.print_realtime = false;
    p.print_timestamps = false;
    p.language = params.language ? params.language->c_str() : nullptr;
    try {
      SpeechRun out;
      out.status = whisper_full_with_state(ctx_, state_, p, samples.data(), static_cast<int>(samples.size()));
      if (out.status != 0) return out;
      const int n = whisper_full_n_segments_from_state(state_);
      for (int i = 0; i < n; ++i) {
        const char* text = whisper_full_get_segment_text_from_state(state_, i);
        out.segments.push_back(text ? std::optional<std::string>(text) : std::nullopt);
      }
      return out;
    } catch (const std::exception& e) {
      return Err{std::string(e.what())};
    }
  }

 private:
  whisper_context* ctx_;
  whisper_state* state_;
};

class WhisperModel final : public SpeechModel {
 public:
  explicit WhisperModel(whisper_context* ctx) : ctx_(ctx) {}
  ~WhisperModel() override { whisper_free(ctx_); }
  WhisperModel(const WhisperModel&) = delete;
  WhisperModel& operator=(const WhisperModel&) = delete;

  std::unique_ptr<SpeechState> create_state() override {
    whisper_state* state = nullptr;
    try {
      state = whisper_init_state(ctx_);
    } catch (const std::exception&) {
      return nullptr;
    }
    if (state == nullptr) return nullptr;
    return std::make_unique<WhisperState>(ctx_, state);
  }

 private:
  whisper_context* ctx_;
};

class WhisperLibrary final : public SpeechLibrary {
 public:
  Result<std::unique_ptr<SpeechModel>, std::string> load(const std::string& path) override {
    whisper_context_params params{};
    params.use_gpu = false;
    params.flash_attn = false;
    params.gpu_device = 0;
    params.dtw_token_timestamps = false;
    params.dtw_aheads_preset = WHISPER_AHEADS_NONE;
    params.dtw_n_top = -1;
    params.dtw_aheads = whisper_aheads{0, nullptr};
    params.dtw_mem_size = kTimingMemory;
    whisper_context* ctx = nullptr;
    try {
      ctx = whisper_init_from_file_with_params_no_state(path.c_str(), params);
    } catch (const std::exception& e) {
      return Err{std::string(e.what())};
    }
    if (ctx == nullptr) return Err{std::string(kNoContext)};
    return std::unique_ptr<SpeechModel>(std::make_unique<WhisperModel>(ctx));
  }
};

}  // namespace

SpeechLibrary& linked_speech_library() {
  static WhisperLibrary library;
  return library;
}

}  // namespace tb
