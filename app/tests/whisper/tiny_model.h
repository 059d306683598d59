// A tiny speech model in whisper.cpp's own file format, for tests and the
// bench: the tensors of a multilingual model with small widths and layer
// counts, a short vocabulary, and deterministic random weights.
//
// The weights are random except where they make the decoder's answer
// certain. Every sub-layer of the decoder ends in a zero projection, so the
// decoder's last hidden state is its input: token embedding plus position
// embedding. The position embeddings are large and point along their own
// directions, and the token embedding of the token wanted next at a position
// points along that position's direction; the tied output projection then
// makes that token the clear choice. So the model says one fixed script
// whatever it hears, while the encoder still runs all its random weights on
// the real spectrogram:
//   `Words`:  a timestamp, "Hello", " world", end of text;
//   `Silent`: a timestamp, end of text (no text at all).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace tb::test {

enum class TinyModelScript { Words, Silent };

namespace tiny_model_detail {

// The multilingual vocabulary's special tokens (ids as whisper.cpp places
// them for a vocabulary of 51,865).
constexpr int kVocab = 51865;
constexpr int kEot = 50257;
constexpr int kSot = 50258;
constexpr int kEnglish = kSot + 1;
constexpr int kTimestampBegin = 50364;
constexpr int kHello = 10;
constexpr int kWorld = 11;

constexpr int kState = 32;  // width of encoder and decoder
constexpr int kHeads = 2;
constexpr int kAudioCtx = 150;  // 3 s windows of the encoder (the real models see 30 s)
constexpr int kAudioLayers = 2;
constexpr int kTextCtx = 64;
constexpr int kTextLayers = 1;
constexpr int kMels = 80;
constexpr int kFft = 201;

constexpr float kPositionScale = 1000.0f;
constexpr float kTokenScale = 5.0f;

enum Type : std::int32_t { F32 = 0, F16 = 1 };

inline std::uint16_t half(float f) {
  std::uint32_t x;
  std::memcpy(&x, &f, 4);
  const std::uint32_t sign = (x >> 16) & 0x8000u;
  const int exp = static_cast<int>((x >> 23) & 0xFF) - 127 + 15;
  std::uint32_t mant = x & 0x7FFFFFu;
  if (exp <= 0) return static_cast<std::uint16_t>(sign);  // tiny values flush to zero
  if (exp >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
  mant += 0x1000u;  // round to nearest
  if (mant & 0x800000u) return static_cast<std::uint16_t>(sign | ((exp + 1) << 10));
  return static_cast<std::uint16_t>(sign | (exp << 10) | (mant >> 13));
}

class Writer {
 public:
  void i32(std::int32_t v) { raw(&v, 4); }
  void f32(float v) { raw(&v, 4); }
  void bytes(const std::string& s) { out_ += s; }
  void raw(const void* p, std::size_t n) { out_.append(static_cast<const char*>(p), n); }

  // One tensor: dims (fastest first), name, then the values in `type`.
  void tensor(const std::string& name, std::vector<int> dims, Type type, const std::vector<float>& values) {
    i32(static_cast<std::int32_t>(dims.size()));
    i32(static_cast<std::int32_t>(name.size()));
    i32(type);
    for (int d : dims) i32(d);
    bytes(name);
    for (float v : values) {
      if (type == F32) {
        f32(v);
      } else {
        const std::uint16_t h = half(v);
        raw(&h, 2);
      }
    }
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Zero-mean unit directions, one per decoder position: e(2k) - e(2k+1).
inline void add_direction(std::vector<float>& row, int k, float scale) {
  row[2 * k] += scale;
  row[2 * k + 1] -= scale;
}

}  // namespace tiny_model_detail

// The whole model file.
inline std::string tiny_whisper_model(TinyModelScript script) {
  using namespace tiny_model_detail;
  std::mt19937 rng(20240917);
  std::normal_distribution<float> normal(0.0f, 0.02f);
  const auto random = [&](std::size_t n) {
    std::vector<float> v(n);
    for (float& x : v) x = normal(rng);
    return v;
  };
  const auto filled = [](std::size_t n, float value) { return std::vector<float>(n, value); };

  Writer w;
  w.i32(0x67676d6c);  // "ggml"
  for (int v : {kVocab, kAudioCtx, kState, kHeads, kAudioLayers, kTextCtx, kState, kHeads, kTextLayers, kMels, 1})
    w.i32(v);  // the last: 16-bit floats for the large matrices

  // Mel filter bank: each band a triangle over its share of the spectrum.
  w.i32(kMels);
  w.i32(kFft);
  for (int m = 0; m < kMels; ++m)
    for (int f = 0; f < kFft; ++f) {
      const float centre = (m + 1) * static_cast<float>(kFft) / (kMels + 1);
      w.f32(std::max(0.0f, 1.0f - std::fabs(f - centre) / 3.0f));
    }

  const std::vector<std::string> words = {"!", "\"", "#", "a", "b", "c", "d", "e", "f", "g", "Hello", " world", " ", " -",
                                          " '", ".", ",", "?"};
  w.i32(static_cast<std::int32_t>(words.size()));
  for (const std::string& word : words) {
    w.i32(static_cast<std::int32_t>(word.size()));
    w.bytes(word);
  }

  const int S = kState;
  // Encoder: all random.
  w.tensor("encoder.positional_embedding", {S, kAudioCtx}, F32, random(std::size_t(S) * kAudioCtx));
  w.tensor("encoder.conv1.weight", {3, kMels, S}, F16, random(3u * kMels * S));
  w.tensor("encoder.conv1.bias", {1, S}, F32, random(S));
  w.tensor("encoder.conv2.weight", {3, S, S}, F16, random(3u * S * S));
  w.tensor("encoder.conv2.bias", {1, S}, F32, random(S));
  w.tensor("encoder.ln_post.weight", {S}, F32, filled(S, 1.0f));
  w.tensor("encoder.ln_post.bias", {S}, F32, random(S));
  const auto block = [&](const std::string& prefix, bool zero_out) {
    const auto out = [&](std::size_t n) { return zero_out ? filled(n, 0.0f) : random(n); };
    w.tensor(prefix + "mlp_ln.weight", {S}, F32, filled(S, 1.0f));
    w.tensor(prefix + "mlp_ln.bias", {S}, F32, random(S));
    w.tensor(prefix + "mlp.0.weight", {S, 4 * S}, F16, random(4u * S * S));
    w.tensor(prefix + "mlp.0.bias", {4 * S}, F32, random(4u * S));
    w.tensor(prefix + "mlp.2.weight", {4 * S, S}, F16, out(4u * S * S));
    w.tensor(prefix + "mlp.2.bias", {S}, F32, out(S));
    for (const char* attn : {"attn", "cross_attn"}) {
      if (std::string(attn) == "cross_attn" && prefix.rfind("encoder", 0) == 0) continue;
      const std::string a = prefix + attn;
      w.tensor(a + "_ln.weight", {S}, F32, filled(S, 1.0f));
      w.tensor(a + "_ln.bias", {S}, F32, random(S));
      w.tensor(a + ".query.weight", {S, S}, F16, random(std::size_t(S) * S));
      w.tensor(a + ".query.bias", {S}, F32, random(S));
      w.tensor(a + ".key.weight", {S, S}, F16, random(std::size_t(S) * S));
      w.tensor(a + ".value.weight", {S, S}, F16, random(std::size_t(S) * S));
      w.tensor(a + ".value.bias", {S}, F32, random(S));
      w.tensor(a + ".out.weight", {S, S}, F16, out(std::size_t(S) * S));
      w.tensor(a + ".out.bias", {S}, F32, out(S));
    }
  };
  for (int i = 0; i < kAudioLayers; ++i) block("encoder.blocks." + std::to_string(i) + ".", false);

  // Decoder: the script. Position 0 reads the start token when the language
  // is detected; positions 2.. follow the prompt (start, language, task).
  std::vector<std::pair<int, int>> next;  // (position, token wanted next)
  next.emplace_back(0, kEnglish);
  next.emplace_back(2, kTimestampBegin);
  if (script == TinyModelScript::Words) {
    next.emplace_back(3, kHello);
    next.emplace_back(4, kWorld);
    next.emplace_back(5, kEot);
  } else {
    next.emplace_back(3, kEot);
  }
  std::vector<float> positions(std::size_t(S) * kTextCtx, 0.0f);
  std::vector<float> tokens(std::size_t(S) * kVocab, 0.0f);
  for (auto [pos, token] : next) {
    std::vector<float> p(S, 0.0f), t(S, 0.0f);
    tiny_model_detail::add_direction(p, pos, kPositionScale);
    tiny_model_detail::add_direction(t, pos, kTokenScale);
    std::copy(p.begin(), p.end(), positions.begin() + std::size_t(pos) * S);
    std::copy(t.begin(), t.end(), tokens.begin() + std::size_t(token) * S);
  }
  w.tensor("decoder.positional_embedding", {S, kTextCtx}, F32, positions);
  w.tensor("decoder.token_embedding.weight", {S, kVocab}, F16, tokens);
  w.tensor("decoder.ln.weight", {S}, F32, filled(S, 1.0f));
  w.tensor("decoder.ln.bias", {S}, F32, filled(S, 0.0f));
  for (int i = 0; i < kTextLayers; ++i) block("decoder.blocks." + std::to_string(i) + ".", true);
  return w.take();
}

// Writes the model to `path`; false when the file cannot be written.
inline bool write_tiny_whisper_model(const std::string& path, TinyModelScript script) {
  const std::string bytes = tiny_whisper_model(script);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace tb::test
