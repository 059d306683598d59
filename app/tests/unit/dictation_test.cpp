// The dictation command around the speech library: payload limit, base64,
// WAV checks and samples, the model slot and the texts the page shows. The
// library itself is a recording stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dictation/base64.h"
#include "commands/dictation/transcribe_audio.h"
#include "commands/dictation/wav_reader.h"
#include "main/dispatcher.h"

namespace tb {
namespace {

std::string encode_base64(const std::string& bytes) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s : {18, 12, 6, 0}) out += a[(v >> s) & 63];
  }
  if (bytes.size() - i == 1) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += std::string{a[v >> 18], a[(v >> 12) & 63], '=', '='};
  } else if (bytes.size() - i == 2) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += std::string{a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], '='};
  }
  return out;
}

void put16(std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF), s += static_cast<char>((v >> 8) & 0xFF); }
void put32(std::string& s, unsigned v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

struct WavSpec {
  unsigned format = 1;  // 1 PCM, 3 float, 0xFFFE extensible
  unsigned sub_format = 1;
  unsigned channels = 1;
  unsigned rate = 16000;
  unsigned bits = 16;
  std::string data;
  long claimed_data = -1;  // data length written in the header; -1: the real one
  bool data_first = false;
  std::string extra_chunk;  // a chunk placed before fmt, such as "LIST" with an odd length
};

std::string wav(const WavSpec& w) {
  std::string fmt;
  const unsigned block = w.channels * (w.bits / 8);
  put16(fmt, w.format), put16(fmt, w.channels), put32(fmt, w.rate), put32(fmt, w.rate * block);
  put16(fmt, block), put16(fmt, w.bits);
  if (w.format == 0xFFFE) {
    put16(fmt, 22), put16(fmt, w.bits), put32(fmt, 4);
    put16(fmt, w.sub_format);
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string chunks;
  const auto chunk = [&](const char* id, const std::string& body, long claimed) {
    chunks += id;
    put32(chunks, claimed < 0 ? static_cast<unsigned>(body.size()) : static_cast<unsigned>(claimed));
    chunks += body;
    if (body.size() % 2 && claimed < 0 && std::string(id) != "data") chunks += '\0';
  };
  if (!w.extra_chunk.empty()) chunk("LIST", w.extra_chunk, -1);
  if (w.data_first) chunk("data", w.data, w.claimed_data);
  chunk("fmt ", fmt, -1);
  if (!w.data_first) chunk("data", w.data, w.claimed_data);
  std::string file = "RIFF";
  put32(file, static_cast<unsigned>(chunks.size() + 4));
  return file + "WAVE" + chunks;
}

std::string pcm16(std::initializer_list<int> samples) {
  std::string s;
  for (int v : samples) put16(s, static_cast<unsigned>(v) & 0xFFFF);
  return s;
}

TEST(Base64, DecodesCanonicalTextAndNamesTheFirstFault) {
  struct Case {
    const char* text;
    const char* bytes;   // expected on success
    const char* error;   // expected on failure
  } cases[] = {
      {"", "", nullptr},
      {"TWFu", "Man", nullptr},
      {"TWE=", "Ma", nullptr},
      {"TQ==", "M", nullptr},
      {"+/+/", "\xFB\xFF\xBF", nullptr},
      {"TWF", nullptr, "invalid length 3 (not a multiple of 4)"},
      {"TW u", nullptr, "invalid symbol 0x20 at offset 2"},
      {"TW-u", nullptr, "invalid symbol 0x2D at offset 2"},  // the URL-safe alphabet is not accepted
      {"T=Fu", nullptr, "misplaced padding 0x3D at offset 1"},
      {"====", nullptr, "misplaced padding 0x3D at offset 0"},
      {"TWF=", nullptr, "invalid last symbol 0x46 at offset 2"},
      {"TR==", nullptr, "invalid last symbol 0x52 at offset 1"},
  };
  for (const Case& c : cases) {
    auto out = decode_base64(c.text);
    if (c.error) {
      ASSERT_FALSE(out.ok()) << c.text;
      EXPECT_EQ(out.error(), c.error) << c.text;
    } else {
      ASSERT_TRUE(out.ok()) << c.text << ": " << out.error();
      EXPECT_EQ(std::string(out.value().begin(), out.value().end()), c.bytes) << c.text;
    }
  }
  std::string bytes;
  for (int i = 0; i < 256 * 3; ++i) bytes += static_cast<char>(i * 7 % 256);
  auto round = decode_base64(encode_base64(bytes));
  ASSERT_TRUE(round.ok());
  EXPECT_EQ(std::string(round.value().begin(), round.value().end()), bytes);
}

TEST(PrepareAudio, RefusesBadPayloadsWithTheirTexts) {
  WavSpec bad_rate;
  bad_rate.rate = 44100;
  bad_rate.data = pcm16({1, 2});
  WavSpec six;
  six.channels = 6;
  six.data = pcm16({1, 2, 3, 4, 5, 6});
  WavSpec data_first;
  data_first.data_first = true;
  data_first.data = pcm16({1});
  WavSpec odd_data;
  odd_data.data = std::string("\x01\x02\x03", 3);
  WavSpec no_data;
  no_data.data = "";
  WavSpec wide_float;
  wide_float.format = 3;
  wide_float.bits = 64;
  wide_float.data = std::string(16, '\0');
  WavSpec alaw;
  alaw.format = 6;
  alaw.bits = 8;
  alaw.data = "ab";

  std::string no_data_file = wav(no_data);
  no_data_file.resize(no_data_file.size() - 8);  // drop the (empty) data chunk header
  no_data_file += std::string(8, 'x');           // keep 44 bytes with a junk chunk id

  struct Case {
    const char* name;
    std::string payload;
    std::string message;
  } cases[] = {
      {"payload over the limit", std::string(kMaxAudioBase64Chars + 1, 'A'), "Audio payload exceeds the 25 MB limit"},
      {"not base64", "abc$", "Base64 decode failed: invalid symbol 0x24 at offset 3"},
      {"shorter than a header", encode_base64(std::string(43, 'R')), "Audio data too short"},
      {"no magic", encode_base64("RIFX" + std::string(40, '\0')), "Invalid WAV file: missing RIFF/WAVE magic bytes"},
      {"data before fmt", encode_base64(wav(data_first)), "WAV parse: missing fmt chunk"},
      {"data of a partial sample", encode_base64(wav(odd_data)),
       "WAV parse: data chunk length is not a multiple of sample size"},
      {"no data chunk", encode_base64(no_data_file), "WAV parse: missing data chunk"},
      {"64-bit float", encode_base64(wav(wide_float)), "WAV parse: unsupported float bits per sample 64"},
      {"A-law", encode_base64(wav(alaw)), "WAV parse: unsupported format tag 6"},
      {"44.1 kHz", encode_base64(wav(bad_rate)), "Whisper requires 16 kHz audio; got 44100 Hz. Resample upstream."},
      {"six channels", encode_base64(wav(six)), "Whisper requires mono or stereo audio; got 6 channels"},
  };
  for (const Case& c : cases) {
    auto out = prepare_audio(c.payload);
    ASSERT_FALSE(out.ok()) << c.name;
    EXPECT_EQ(out.error(), c.message) << c.name;
  }
  // Exactly at the limit the payload is decoded (and then fails as audio).
  auto at_limit = prepare_audio(std::string(kMaxAudioBase64Chars, 'A'));
  ASSERT_FALSE(at_limit.ok());
  EXPECT_EQ(at_limit.error(), "Invalid WAV file: missing RIFF/WAVE magic bytes");
}

TEST(PrepareAudio, ReadsEverySampleFormatAsFloats) {
  auto samples_of = [](const WavSpec& spec) {
    auto out = prepare_audio(encode_base64(wav(spec)));
    EXPECT_TRUE(out.ok()) << out.error();
    return out.ok() ? out.value().samples : std::vector<float>{};
  };
  WavSpec mono;
  mono.data = pcm16({32767, -32768, 16384, 0});
  EXPECT_EQ(samples_of(mono), (std::vector<float>{32767 / 32768.0f, -1.0f, 0.5f, 0.0f}));

  WavSpec stereo = mono;
  stereo.channels = 2;
  stereo.data = pcm16({16384, -16384, 32767, 32767, 8192});  // odd last sample dropped
  EXPECT_EQ(samples_of(stereo), (std::vector<float>{0.0f, 32767 / 32768.0f}));

  WavSpec u8 = mono;
  u8.bits = 8;
  u8.data = std::string("\x00\x80\xFF", 3);
  EXPECT_EQ(samples_of(u8), (std::vector<float>{-1.0f, 0.0f, 127 / 128.0f}));

  WavSpec s24 = mono;
  s24.bits = 24;
  s24.data = std::string("\x00\x00\x80\xFF\xFF\x7F\x00\x00\x40", 9);
  EXPECT_EQ(samples_of(s24), (std::vector<float>{-1.0f, 8388607 / 8388608.0f, 0.5f}));

  WavSpec s32 = mono;
  s32.bits = 32;
  s32.data = std::string("\x00\x00\x00\x80\x00\x00\x00\x40", 8);
  EXPECT_EQ(samples_of(s32), (std::vector<float>{-1.0f, 0.5f}));

  WavSpec f32 = mono;
  f32.format = 3;
  f32.bits = 32;
  const float floats[] = {0.25f, -1.5f};
  f32.data.assign(reinterpret_cast<const char*>(floats), sizeof floats);
  EXPECT_EQ(samples_of(f32), (std::vector<float>{0.25f, -1.5f}));

  WavSpec extensible_float = f32;
  extensible_float.format = 0xFFFE;
  extensible_float.sub_format = 3;
  extensible_float.extra_chunk = "odd";  // a chunk of odd length before fmt is skipped with its pad byte
  EXPECT_EQ(samples_of(extensible_float), (std::vector<float>{0.25f, -1.5f}));

  WavSpec short_file = mono;  // the header claims four samples, the file holds two
  short_file.data = pcm16({16384, 16384});
  short_file.claimed_data = 8;
  EXPECT_EQ(samples_of(short_file), (std::vector<float>{0.5f, 0.5f, 0.0f, 0.0f}));
}

// A speech library that records what it is asked and answers as told.
struct FakeLibrary : SpeechLibrary {
  struct Model : SpeechModel {
    FakeLibrary* lib;
    explicit Model(FakeLibrary* l) : lib(l) {}
    std::optional<SpeechRun> transcribe(const std::vector<float>& samples, const SpeechParams& params) override {
      lib->runs.push_back({samples.size(), params.language});
      lib->threads = params.threads;
      return lib->answer;
    }
  };
  std::vector<std::string> loads;
  bool load_fails = false;
  std::optional<SpeechRun> answer = SpeechRun{0, {std::string(" Hello"), std::string(" world. \n")}};
  std::vector<std::pair<std::size_t, std::optional<std::string>>> runs;
  int threads = 0;

  Result<std::unique_ptr<SpeechModel>, std::string> load(const std::string& path) override {
    loads.push_back(path);
    if (load_fails) return Err{std::string("no such file")};
    return std::unique_ptr<SpeechModel>(new Model(this));
  }
};

Result<std::string, std::string> resources() { return std::string("/opt/tb/Resources"); }

std::string one_second() {
  WavSpec w;
  w.data = std::string(32000, '\0');
  return encode_base64(wav(w));
}

TEST(TranscribeAudio, LoadsTheModelOnceAndJoinsTrimmedSegments) {
  SpeechSlot slot;
  FakeLibrary lib;
  auto first = transcribe_audio(one_second(), std::nullopt, slot, &lib, resources);
  auto second = transcribe_audio(one_second(), std::string("nl"), slot, &lib, resources);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first.value(), "Hello world.");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(lib.loads, (std::vector<std::string>{"/opt/tb/Resources/resources/whisper/ggml-tiny-q5_1.bin"}));
  ASSERT_EQ(lib.runs.size(), 2u);
  EXPECT_EQ(lib.runs[0].first, 16000u);
  EXPECT_EQ(lib.runs[0].second, std::nullopt);
  EXPECT_EQ(lib.runs[1].second, std::optional<std::string>("nl"));
  EXPECT_GE(lib.threads, 1);
  EXPECT_LE(lib.threads, 8);
}

TEST(TranscribeAudio, FailedLoadIsReportedAndTriedAgain) {
  SpeechSlot slot;
  FakeLibrary lib;
  lib.load_fails = true;
  testing::internal::CaptureStderr();
  auto out = transcribe_audio(one_second(), std::nullopt, slot, &lib, resources);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "Whisper model could not be loaded \u2014 check app install integrity");
  EXPECT_EQ(err, "[tavelbrook:dictation] Whisper model load failed at "
                 "/opt/tb/Resources/resources/whisper/ggml-tiny-q5_1.bin: no such file\n");
  lib.load_fails = false;
  EXPECT_TRUE(transcribe_audio(one_second(), std::nullopt, slot, &lib, resources).ok());
  EXPECT_EQ(lib.loads.size(), 2u);
}

TEST(TranscribeAudio, LibraryOutcomesBecomeTheirTexts) {
  WavSpec header_only;  // exactly 44 bytes, empty data chunk
  const std::string empty_wav = encode_base64(wav(header_only));
  ASSERT_EQ(wav(header_only).size(), 44u);

  struct Case {
    const char* name;
    std::optional<SpeechRun> answer;
    std::string payload;
    std::optional<std::string> language;
    std::string message;
  } cases[] = {
      {"no samples", SpeechRun{}, empty_wav, std::nullopt,
       "Transcription failed (wav=44bytes): Input sample buffer was empty."},
      {"no state", std::nullopt, one_second(), std::nullopt, "create_state: Failed to create a new whisper context."},
      {"spectrogram", SpeechRun{-1, {}}, one_second(), std::nullopt,
       "Transcription failed (wav=32044bytes): Failed to calculate the spectrogram for some reason."},
      {"encoder", SpeechRun{7, {}}, one_second(), std::nullopt,
       "Transcription failed (wav=32044bytes): Failed to run the encoder."},
      {"decoder", SpeechRun{8, {}}, one_second(), std::nullopt,
       "Transcription failed (wav=32044bytes): Failed to run the decoder."},
      {"other code", SpeechRun{3, {}}, one_second(), std::nullopt,
       "Transcription failed (wav=32044bytes): Speech library error, code 3"},
      {"missing segment text", SpeechRun{0, {std::string("a"), std::nullopt}}, one_second(), std::nullopt,
       "segment 1 decode: Whisper returned a null pointer."},
      {"only white space", SpeechRun{0, {std::string(" "), std::string("\u00A0\n")}}, one_second(), std::nullopt,
       "Empty transcription (wav=32044bytes, segments=2)"},
      {"NUL in the language", SpeechRun{}, one_second(), std::string("e\0n", 3), "Language contains null byte"},
  };
  for (const Case& c : cases) {
    SpeechSlot slot;
    FakeLibrary lib;
    lib.answer = c.answer;
    auto out = transcribe_audio(c.payload, c.language, slot, &lib, resources);
    ASSERT_FALSE(out.ok()) << c.name;
    EXPECT_EQ(out.error(), c.message) << c.name;
  }
  SpeechSlot slot;
  FakeLibrary lib;
  lib.answer = SpeechRun{0, {std::string("caf\xC3"), std::string("\xA9!")}};  // a character split across segments
  auto out = transcribe_audio(one_second(), std::nullopt, slot, &lib, resources);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out.value(), "caf\uFFFD\uFFFD!");
}

TEST(TranscribeAudio, WithoutASpeechLibrarySaysSoAndNeverInventsText) {
  SpeechSlot slot;
  auto out = transcribe_audio(one_second(), std::nullopt, slot, nullptr, resources);
  ASSERT_FALSE(out.ok());
  EXPECT_NE(out.error().find("Speech recognition is not part of this build"), std::string::npos) << out.error();
  EXPECT_EQ(slot.model.load(), nullptr);

  auto bad_path = transcribe_audio(one_second(), std::nullopt, slot, nullptr,
                                   [] { return Result<std::string, std::string>(std::string("/opt/\xFF")); });
  EXPECT_EQ(bad_path.error(), "model path contains non-UTF8 bytes");
  auto no_dir = transcribe_audio(one_second(), std::nullopt, slot, nullptr,
                                 [] { return Result<std::string, std::string>(Err{std::string("no resources")}); });
  EXPECT_EQ(no_dir.error(), "no resources");
}

TEST(TranscribeAudio, ThreadCount) {
  EXPECT_EQ(speech_thread_count(0), 4);
  EXPECT_EQ(speech_thread_count(1), 1);
  EXPECT_EQ(speech_thread_count(8), 8);
  EXPECT_EQ(speech_thread_count(64), 8);
}

TEST(TranscribeAudio, ThroughTheDispatcher) {
  auto call = [](const Json& args) { return invoke_blocking(InvokeCall{"transcribe_audio", args, nullptr}).value(); };
  Reply built = call(Json{{"audioBase64", one_second()}, {"language", nullptr}});
  EXPECT_FALSE(built.ok);
  ASSERT_TRUE(built.value.is_string());
  EXPECT_NE(built.value.get<std::string>().find("not part of this build"), std::string::npos);

  Reply big = call(Json{{"audioBase64", std::string(kMaxAudioBase64Chars + 1, 'A')}});
  EXPECT_EQ(big.value, Json("Audio payload exceeds the 25 MB limit"));

  Reply missing = call(Json::object());
  EXPECT_EQ(missing.value, Json("invalid args `audioBase64` for command `transcribe_audio`: command transcribe_audio "
                                "missing required key audioBase64"));
}

}  // namespace
}  // namespace tb
