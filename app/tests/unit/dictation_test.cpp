// The dictation command: payload limit, base64, WAV checks and samples, the
// model slot and the texts the page shows, first around a recording stand-in
// of the speech library, then with whisper.cpp itself on a tiny model.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../whisper/base64_encode.h"
#include "../whisper/tiny_model.h"

#include "commands/dictation/base64.h"
#include "commands/dictation/transcribe_audio.h"
#include "commands/dictation/wav_reader.h"
#include "main/dispatcher.h"

namespace tb {
namespace {

using test::encode_base64;

// The low byte goes first, as RIFF numbers are little-endian, and bits above the sixteenth are
// dropped. A value of 16000 (0x3E80) becomes 80 3E.
void put16(std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF), s += static_cast<char>((v >> 8) & 0xFF); }
// Low half before high half keeps the whole number little-endian: 0x00010002 is written as 02 00
// 01 00.
void put32(std::string& s, unsigned v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

// The defaults describe 16 kHz mono 16-bit PCM, which the reader accepts, so a test sets just the
// fields it is about and a refusal can be traced to them.
struct WavSpec {
  unsigned format = 1;  // 1 PCM, 3 float, 0xFFFE extensible
  // Written only when format is 0xFFFE; with another tag it has no effect.
  unsigned sub_format = 1;
  unsigned channels = 1;
  unsigned rate = 16000;
  unsigned bits = 16;
  std::string data;
  long claimed_data = -1;  // data length written in the header; -1: the real one
  // Puts the samples ahead of the format that explains them, an order the reader refuses.
  bool data_first = false;
  std::string extra_chunk;  // a chunk placed before fmt, such as "LIST" with an odd length
};

// Builds the chunks first and the RIFF header last, because the header holds their total length.
// With no samples the result is 12 + (8 + 16) + 8 = 44 bytes, the smallest size that gets past the
// "too short" check.
std::string wav(const WavSpec& w) {
  std::string fmt;
  // Bytes of one frame across its channels: 2 for 16-bit mono, 12 for six 16-bit channels.
  const unsigned block = w.channels * (w.bits / 8);
  put16(fmt, w.format), put16(fmt, w.channels), put32(fmt, w.rate), put32(fmt, w.rate * block);
  put16(fmt, block), put16(fmt, w.bits);
  // The extensible form adds a length of 22 and then those 22 bytes: valid bits (2), speaker mask
  // (4) and a 16-byte identifier that begins with sub_format. The fmt body grows from 16 to 40
  // bytes. The explicit 14 is needed because the identifier's tail contains zero bytes, at which a
  // plain C string would stop.
  if (w.format == 0xFFFE) {
    put16(fmt, 22), put16(fmt, w.bits), put32(fmt, 4);
    put16(fmt, w.sub_format);
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string chunks;
  // A negative claimed length writes the body's real size. Another value goes into the header as
  // it is while the body stays the same, which is how a test makes a header that disagrees with
  // its file.
  const auto chunk = [&](const char* id, const std::string& body, long claimed) {
    chunks += id;
    put32(chunks, claimed < 0 ? static_cast<unsigned>(body.size()) : static_cast<unsigned>(claimed));
    chunks += body;
    // RIFF chunks start on even offsets, so an odd body gets a pad byte that its length does not
    // count. The data chunk goes without one, so odd sample data must come last in the file; with
    // data_first an odd length would shift the fmt chunk by one byte.
    if (body.size() % 2 && claimed < 0 && std::string(id) != "data") chunks += '\0';
  };
  if (!w.extra_chunk.empty()) chunk("LIST", w.extra_chunk, -1);
  if (w.data_first) chunk("data", w.data, w.claimed_data);
  chunk("fmt ", fmt, -1);
  if (!w.data_first) chunk("data", w.data, w.claimed_data);
  std::string file = "RIFF";
  // The RIFF length counts the "WAVE" tag (4 bytes) and the chunks as really built, even when
  // claimed_data says something else.
  put32(file, static_cast<unsigned>(chunks.size() + 4));
  return file + "WAVE" + chunks;
}

// Converting to unsigned and masking gives the two's complement pattern: -32768 becomes 0x8000 and
// is stored as 00 80.
std::string pcm16(std::initializer_list<int> samples) {
  std::string s;
  for (int v : samples) put16(s, static_cast<unsigned>(v) & 0xFFFF);
  return s;
}

// The last two cases concern bits that the padding leaves over. In "TWF=" the F has value 5
// (000101) and its low two bits belong to no byte, so they must be zero; E (000100) passes. In
// "TR==" the R is 17 (010001) with four spare bits, of which one is set; Q (010000) passes.
TEST(Base64, DecodesCanonicalTextAndNamesTheFirstFault) {
  // Exactly one of bytes and error is set in a case, and a null error marks the case as one that
  // must decode.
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
      // The expected bytes are read as a C string, so a case whose output holds a zero byte cannot
      // be written in this table; the round trip below covers that value.
      EXPECT_EQ(std::string(out.value().begin(), out.value().end()), c.bytes) << c.text;
    }
  }
  std::string bytes;
  // Since 7 and 256 share no factor, each run of 256 steps yields every byte value once. The three
  // runs start at different places within the three-byte groups (256 leaves 1 when divided by 3),
  // so each value is seen at each position of a group. 768 bytes encode without padding.
  for (int i = 0; i < 256 * 3; ++i) bytes += static_cast<char>(i * 7 % 256);
  auto round = decode_base64(encode_base64(bytes));
  ASSERT_TRUE(round.ok());
  EXPECT_EQ(std::string(round.value().begin(), round.value().end()), bytes);
}

// The cases also fix the order of the checks. One character over the limit is no longer a multiple
// of 4, yet the size message is expected, so the length is judged before decoding.
TEST(PrepareAudio, RefusesBadPayloadsWithTheirTexts) {
  WavSpec bad_rate;
  bad_rate.rate = 44100;
  bad_rate.data = pcm16({1, 2});
  WavSpec six;
  six.channels = 6;
  // One whole frame of six samples, so the channel count is the only thing wrong with the file.
  six.data = pcm16({1, 2, 3, 4, 5, 6});
  WavSpec data_first;
  data_first.data_first = true;
  data_first.data = pcm16({1});
  WavSpec odd_data;
  // Three bytes are one and a half 16-bit samples.
  odd_data.data = std::string("\x01\x02\x03", 3);
  WavSpec no_data;
  no_data.data = "";
  WavSpec wide_float;
  wide_float.format = 3;
  wide_float.bits = 64;
  // Sixteen bytes are two whole 64-bit samples, so the partial-sample check does not answer before
  // the bit width is judged.
  wide_float.data = std::string(16, '\0');
  WavSpec alaw;
  alaw.format = 6;
  alaw.bits = 8;
  alaw.data = "ab";

  // The file has to stay at 44 bytes: a shorter one would be refused as too short before its
  // chunks are looked at. The last eight bytes then read as an unknown chunk id with a length, and
  // no data chunk turns up.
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
  // The letter A stands for six zero bits, so the decoded bytes are all zero and the magic check
  // is the first to refuse them.
  ASSERT_FALSE(at_limit.ok());
  EXPECT_EQ(at_limit.error(), "Invalid WAV file: missing RIFF/WAVE magic bytes");
}

// Floats are compared exactly. That works because integer samples are scaled by a power of two
// (128, 32768, 8388608), which a float represents without rounding for the values used here.
TEST(PrepareAudio, ReadsEverySampleFormatAsFloats) {
  // EXPECT is used since ASSERT returns without a value and cannot stand in a lambda that returns
  // one. A refused file yields an empty vector, so the caller's comparison fails as well.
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
  // The two channels are averaged: 16384 and -16384 cancel to 0, and a pair of 32767 stays
  // 32767/32768. The fifth sample has no partner.
  stereo.data = pcm16({16384, -16384, 32767, 32767, 8192});  // odd last sample dropped
  EXPECT_EQ(samples_of(stereo), (std::vector<float>{0.0f, 32767 / 32768.0f}));

  WavSpec u8 = mono;
  u8.bits = 8;
  // Eight-bit WAV samples are unsigned with silence at 128: 0x00 gives (0 - 128)/128 = -1 and 0xFF
  // gives 127/128.
  u8.data = std::string("\x00\x80\xFF", 3);
  EXPECT_EQ(samples_of(u8), (std::vector<float>{-1.0f, 0.0f, 127 / 128.0f}));

  WavSpec s24 = mono;
  s24.bits = 24;
  // Three little-endian bytes per sample, with the sign in the last: 0x800000 is -1, 0x7FFFFF is
  // the largest positive value and 0x400000 is one half.
  s24.data = std::string("\x00\x00\x80\xFF\xFF\x7F\x00\x00\x40", 9);
  EXPECT_EQ(samples_of(s24), (std::vector<float>{-1.0f, 8388607 / 8388608.0f, 0.5f}));

  WavSpec s32 = mono;
  s32.bits = 32;
  // 0x80000000 and 0x40000000, the lowest value and half of full scale.
  s32.data = std::string("\x00\x00\x00\x80\x00\x00\x00\x40", 8);
  EXPECT_EQ(samples_of(s32), (std::vector<float>{-1.0f, 0.5f}));

  WavSpec f32 = mono;
  f32.format = 3;
  f32.bits = 32;
  // -1.5 lies outside the usual range and must come through unclamped. The bytes are copied in the
  // machine's own order, which matches the file only on a little-endian machine.
  const float floats[] = {0.25f, -1.5f};
  f32.data.assign(reinterpret_cast<const char*>(floats), sizeof floats);
  EXPECT_EQ(samples_of(f32), (std::vector<float>{0.25f, -1.5f}));

  // With the tag 0xFFFE the reader has to take the sample type from the sub-format; reading these
  // bytes as integers would give other values.
  WavSpec extensible_float = f32;
  extensible_float.format = 0xFFFE;
  extensible_float.sub_format = 3;
  extensible_float.extra_chunk = "odd";  // a chunk of odd length before fmt is skipped with its pad byte
  EXPECT_EQ(samples_of(extensible_float), (std::vector<float>{0.25f, -1.5f}));

  WavSpec short_file = mono;  // the header claims four samples, the file holds two
  short_file.data = pcm16({16384, 16384});
  short_file.claimed_data = 8;
  EXPECT_EQ(samples_of(short_file), (std::vector<float>{0.5f, 0.5f}));
}

// A 56-byte file whose data chunk claims 4 GiB once made the reader allocate
// room for every claimed sample (8.6 GB) and fill it with silence.
TEST(PrepareAudio, AHugeClaimedDataChunkReadsOnlyWhatIsPresent) {
  for (unsigned bits : {8u, 16u, 32u}) {
    WavSpec w;
    w.bits = bits;
    // Twelve bytes divide evenly by the three sample sizes, giving 12, 6 and 3 samples.
    w.data = std::string(12, '\0');
    // Rounded down to a multiple of the sample size, or the partial-sample check would refuse the
    // file first: 0xFFFFFFFF, 0xFFFFFFFE and 0xFFFFFFFC for 8, 16 and 32 bits. The cast relies on
    // a 64-bit long; in a 32-bit one the value would turn negative and mean "the real size".
    w.claimed_data = static_cast<long>(0xFFFFFFFFu / (bits / 8) * (bits / 8));
    const std::string file = wav(w);
    ASSERT_EQ(file.size(), 56u);
    const auto start = std::chrono::steady_clock::now();
    auto out = prepare_audio(encode_base64(file));
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out.value().samples.size(), 12u / (bits / 8)) << bits;
    // Size alone would not reveal room reserved by the claimed length, so the capacity is compared
    // too.
    EXPECT_EQ(out.value().samples.capacity(), out.value().samples.size()) << bits;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << bits;
  }
}

// A speech library that records what it is asked and answers as told.
struct FakeLibrary : SpeechLibrary {
  // State and Model keep a plain pointer to the library, which must be alive whenever create_state
  // or run is called on them.
  struct State : SpeechState {
    FakeLibrary* lib;
    explicit State(FakeLibrary* l) : lib(l) {}
    Result<SpeechRun, std::string> run(const std::vector<float>& samples, const SpeechParams& params) override {
      // Noted before the outcome is chosen, so a run that is told to fail is recorded too.
      lib->runs.push_back({samples.size(), params.language});
      lib->threads = params.threads;
      // A set error wins over the prepared answer.
      if (lib->raises) return Err{*lib->raises};
      return lib->answer;
    }
  };
  struct Model : SpeechModel {
    FakeLibrary* lib;
    explicit Model(FakeLibrary* l) : lib(l) {}
    std::unique_ptr<SpeechState> create_state() override {
      if (lib->no_state) return nullptr;
      return std::make_unique<State>(lib);
    }
  };
  std::vector<std::string> loads;
  bool load_fails = false;
  bool no_state = false;
  std::optional<std::string> raises;
  // Leading and trailing white space is there on purpose: joined and trimmed, the two segments
  // must give "Hello world." with the inner space kept.
  SpeechRun answer = SpeechRun{0, {std::string(" Hello"), std::string(" world. \n")}};
  // Sample count and language of each run, in call order.
  std::vector<std::pair<std::size_t, std::optional<std::string>>> runs;
  int threads = 0;

  // The path is recorded before the failure is returned, so loads counts attempts and not
  // successes.
  Result<std::unique_ptr<SpeechModel>, std::string> load(const std::string& path) override {
    loads.push_back(path);
    if (load_fails) return Err{std::string("no such file")};
    return std::unique_ptr<SpeechModel>(new Model(this));
  }
};

// The folder need not exist, as FakeLibrary only records the path and opens nothing.
Result<std::string, std::string> resources() { return std::string("/opt/tb/Resources"); }

// 32000 zero bytes are 16000 samples of 16 bits. With the 44-byte header the file has 32044 bytes,
// the number the expected messages quote.
std::string one_second() {
  WavSpec w;
  w.data = std::string(32000, '\0');
  return encode_base64(wav(w));
}

// Both calls share one slot, so the second must find the model the first one left there: two runs,
// but one entry in loads.
TEST(TranscribeAudio, LoadsTheModelOnceAndJoinsTrimmedSegments) {
  SpeechSlot slot;
  FakeLibrary lib;
  auto first = transcribe_audio(one_second(), std::nullopt, slot, lib, resources);
  auto second = transcribe_audio(one_second(), std::string("nl"), slot, lib, resources);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first.value(), "Hello world.");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(lib.loads, (std::vector<std::string>{"/opt/tb/Resources/resources/whisper/ggml-tiny-q5_1.bin"}));
  ASSERT_EQ(lib.runs.size(), 2u);
  EXPECT_EQ(lib.runs[0].first, 16000u);
  EXPECT_EQ(lib.runs[0].second, std::nullopt);
  EXPECT_EQ(lib.runs[1].second, std::optional<std::string>("nl"));
  // The exact count depends on the machine, so only its bounds can be checked here.
  EXPECT_GE(lib.threads, 1);
  EXPECT_LE(lib.threads, 8);
}

TEST(TranscribeAudio, FailedLoadIsReportedAndTriedAgain) {
  SpeechSlot slot;
  FakeLibrary lib;
  lib.load_fails = true;
  // Capture surrounds just this one call, so the text compared below is exactly what the failed
  // load printed.
  testing::internal::CaptureStderr();
  auto out = transcribe_audio(one_second(), std::nullopt, slot, lib, resources);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "Whisper model could not be loaded \u2014 check app install integrity");
  EXPECT_EQ(err, "[tavelbrook:dictation] Whisper model load failed at "
                 "/opt/tb/Resources/resources/whisper/ggml-tiny-q5_1.bin: no such file\n");
  // The same slot is used again: a failed load must leave nothing behind that stops the next call
  // from loading, hence two attempts in total.
  lib.load_fails = false;
  EXPECT_TRUE(transcribe_audio(one_second(), std::nullopt, slot, lib, resources).ok());
  EXPECT_EQ(lib.loads.size(), 2u);
}

TEST(TranscribeAudio, LibraryOutcomesBecomeTheirTexts) {
  WavSpec header_only;  // exactly 44 bytes, empty data chunk
  const std::string empty_wav = encode_base64(wav(header_only));
  ASSERT_EQ(wav(header_only).size(), 44u);

  struct Case {
    const char* name;
    SpeechRun answer;
    std::string payload;
    std::optional<std::string> language;
    std::string message;
    // The last two members have defaults, so a case names them only when the library is to
    // withhold a state or return an error.
    bool no_state = false;
    std::optional<std::string> raises = std::nullopt;
  } cases[] = {
      {"no samples", SpeechRun{}, empty_wav, std::nullopt,
       "Transcription failed (wav=44bytes): Input sample buffer was empty."},
      {"no state", SpeechRun{}, one_second(), std::nullopt, "create_state: Failed to create a new whisper context.",
       true},
      {"spectrogram", SpeechRun{-1, {}}, one_second(), std::nullopt,
       "Transcription failed (wav=32044bytes): Failed to calculate the spectrogram for some reason."},
      {"encoder", SpeechRun{7, {}}, one_second(), std::nullopt,
       "Transcription failed (wav=32044bytes): Failed to run the encoder."},
      {"encoder, as this whisper.cpp says it", SpeechRun{-7, {}}, one_second(), std::nullopt,
       "Transcription failed (wav=32044bytes): Failed to run the encoder."},
      {"decoder", SpeechRun{8, {}}, one_second(), std::nullopt,
       "Transcription failed (wav=32044bytes): Failed to run the decoder."},
      {"decoder, as this whisper.cpp says it", SpeechRun{-8, {}}, one_second(), std::nullopt,
       "Transcription failed (wav=32044bytes): Failed to run the decoder."},
      {"other code", SpeechRun{-3, {}}, one_second(), std::nullopt,
       "Transcription failed (wav=32044bytes): Generic whisper error. Varies depending on the function. Error code: -3"},
      {"the library raised", SpeechRun{}, one_second(), std::nullopt,
       "Transcription failed (wav=32044bytes): std::bad_alloc", false, std::string("std::bad_alloc")},
      {"missing segment text", SpeechRun{0, {std::string("a"), std::nullopt}}, one_second(), std::nullopt,
       "segment 1 decode: Whisper returned a null pointer."},
      {"only white space", SpeechRun{0, {std::string(" "), std::string("\u00A0\n")}}, one_second(), std::nullopt,
       "Empty transcription (wav=32044bytes, segments=2)"},
      {"no segments", SpeechRun{0, {}}, one_second(), std::nullopt, "Empty transcription (wav=32044bytes, segments=0)"},
      {"NUL in the language", SpeechRun{}, one_second(), std::string("e\0n", 3), "Language contains null byte"},
  };
  // A fresh slot and library per case keep a loaded model or a setting from reaching the next one.
  for (const Case& c : cases) {
    SpeechSlot slot;
    FakeLibrary lib;
    lib.answer = c.answer;
    lib.no_state = c.no_state;
    lib.raises = c.raises;
    auto out = transcribe_audio(c.payload, c.language, slot, lib, resources);
    ASSERT_FALSE(out.ok()) << c.name;
    EXPECT_EQ(out.error(), c.message) << c.name;
  }
  SpeechSlot slot;
  FakeLibrary lib;
  // C3 A9 is the UTF-8 form of one letter. Each segment is made valid text by itself before
  // joining, so either half becomes its own U+FFFD; joining the bytes first would have restored
  // the letter.
  lib.answer = SpeechRun{0, {std::string("caf\xC3"), std::string("\xA9!")}};  // a character split across segments
  auto out = transcribe_audio(one_second(), std::nullopt, slot, lib, resources);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out.value(), "caf\uFFFD\uFFFD!");
}

TEST(TranscribeAudio, ModelPathFailuresLeaveTheSlotEmpty) {
  SpeechSlot slot;
  FakeLibrary lib;
  // The byte 0xFF occurs nowhere in valid UTF-8, so the path is refused before the library is
  // asked to load it.
  auto bad_path = transcribe_audio(one_second(), std::nullopt, slot, lib,
                                   [] { return Result<std::string, std::string>(std::string("/opt/\xFF")); });
  EXPECT_EQ(bad_path.error(), "model path contains non-UTF8 bytes");
  auto no_dir = transcribe_audio(one_second(), std::nullopt, slot, lib,
                                 [] { return Result<std::string, std::string>(Err{std::string("no resources")}); });
  EXPECT_EQ(no_dir.error(), "no resources");
  // Neither failure may store a model or reach the library; a later call with a good path then
  // starts from an empty slot.
  EXPECT_EQ(slot.model.load(), nullptr);
  EXPECT_TRUE(lib.loads.empty());
}

TEST(TranscribeAudio, ThreadCount) {
  // Zero is the value std::thread::hardware_concurrency gives for an unknown count, and it maps to
  // 4 here. Other counts pass through up to a ceiling of 8.
  EXPECT_EQ(speech_thread_count(0), 4);
  EXPECT_EQ(speech_thread_count(1), 1);
  EXPECT_EQ(speech_thread_count(8), 8);
  EXPECT_EQ(speech_thread_count(64), 8);
}

TEST(TranscribeAudio, ThroughTheDispatcher) {
  auto call = [](const Json& args) { return invoke_blocking(InvokeCall{"transcribe_audio", args, nullptr}).value(); };
  // The build tree's resource folder holds no model, unless someone put one there to try dictation.
  auto dir = application_resource_dir();
  ASSERT_TRUE(dir.ok());
  if (!std::filesystem::exists(dir.value() + "/" + kSpeechModelPath)) {
    // A JSON null for the language is accepted like an absent one; the next call leaves the key
    // out altogether and still gets as far as the payload check.
    Reply no_model = call(Json{{"audioBase64", one_second()}, {"language", nullptr}});
    EXPECT_FALSE(no_model.ok);
    EXPECT_EQ(no_model.value, Json("Whisper model could not be loaded \u2014 check app install integrity"));
  }

  Reply big = call(Json{{"audioBase64", std::string(kMaxAudioBase64Chars + 1, 'A')}});
  EXPECT_EQ(big.value, Json("Audio payload exceeds the 25 MB limit"));

  Reply missing = call(Json::object());
  EXPECT_EQ(missing.value, Json("invalid args `audioBase64` for command `transcribe_audio`: command transcribe_audio "
                                "missing required key audioBase64"));
}

// ---- With whisper.cpp itself, on the tiny model of tests/whisper ----

// Wraps the linked library to watch it: loads, live states and how many
// transcriptions run at once. Everything else is whisper.cpp's own doing.
struct WatchedLibrary : SpeechLibrary {
  // The counters are atomic because one test calls in from eight threads at once. They count
  // attempts, so a failed load is included in loads.
  std::atomic<int> loads{0};
  std::atomic<int> live_states{0};
  std::atomic<int> running{0};
  std::atomic<int> most_running{0};

  struct State : SpeechState {
    WatchedLibrary* lib;
    std::unique_ptr<SpeechState> inner;
    // live_states goes up here and down in the destructor, so it returns to zero only when the
    // states handed out have been destroyed.
    State(WatchedLibrary* l, std::unique_ptr<SpeechState> s) : lib(l), inner(std::move(s)) { ++lib->live_states; }
    ~State() override { --lib->live_states; }
    Result<SpeechRun, std::string> run(const std::vector<float>& samples, const SpeechParams& params) override {
      const int now = ++lib->running;
      // Raises the maximum without a lock. A failed exchange puts the current value in seen and
      // the test is made again: with now at 2 and 1 stored, 2 is written, but if another thread
      // has stored 3 meanwhile the loop ends and leaves it.
      for (int seen = lib->most_running; now > seen && !lib->most_running.compare_exchange_weak(seen, now);) {
      }
      auto out = inner->run(samples, params);
      --lib->running;
      return out;
    }
  };
  struct Model : SpeechModel {
    WatchedLibrary* lib;
    std::unique_ptr<SpeechModel> inner;
    std::unique_ptr<SpeechState> create_state() override {
      auto s = inner->create_state();
      // A missing inner state is passed on as null and is not counted as live.
      if (!s) return nullptr;
      return std::make_unique<State>(lib, std::move(s));
    }
  };
  Result<std::unique_ptr<SpeechModel>, std::string> load(const std::string& path) override {
    ++loads;
    auto inner = linked_speech_library().load(path);
    // The library's own error text goes on unchanged, as the broken-model test looks for it in the
    // log line.
    if (!inner.ok()) return Err{std::move(inner).error()};
    auto m = std::make_unique<Model>();
    m->lib = this;
    m->inner = std::move(inner).value();
    return std::unique_ptr<SpeechModel>(std::move(m));
  }
};

// `seconds` of 16 kHz mono audio: three tones under a syllable-rate swell,
// enough like speech to give the spectrogram something to show.
std::string tones(double seconds) {
  WavSpec w;
  // Half a second gives 8000 samples, or 16000 bytes of data and a file of 16044 bytes.
  const int n = static_cast<int>(seconds * 16000);
  for (int i = 0; i < n; ++i) {
    const double t = i / 16000.0;
    // Swings between 0 and 1 four times a second. The three amplitudes add up to 0.6, so a sample
    // cannot leave the 16-bit range.
    const double swell = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
    const double v = swell * (0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 710 * t) +
                              0.1 * std::sin(2 * M_PI * 1220 * t));
    // The value goes through int first, because converting a negative double straight to unsigned
    // is undefined.
    put16(w.data, static_cast<unsigned>(static_cast<int>(v * 32767)) & 0xFFFF);
  }
  return encode_base64(wav(w));
}

// Linux only: the second number in statm is the resident set in pages. If the file cannot be read,
// the result is 0.
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A resource folder holding the tiny model where the program looks for its
// model. The test runs on one processor: whisper.cpp's threads wait for each
// other at a spinning barrier after every step, which on a loaded machine
// costs far more than the tiny model's arithmetic.
class WhisperDictation : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run side by side from sharing a folder and
    // deleting each other's model.
    dir_ = std::filesystem::temp_directory_path() /
           ("tb-whisper-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "resources/whisper");
    model_ = (dir_ / kSpeechModelPath).string();
    ASSERT_TRUE(test::write_tiny_whisper_model(model_, test::TinyModelScript::Words));
    CPU_ZERO(&saved_);
    // The old mask is saved before it is narrowed so that TearDown can put it back. Affinity
    // belongs to the calling thread and is inherited by threads it starts, which is how
    // whisper.cpp's workers end up on the same processor.
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved_, &saved_), 0);
    // The processor the test runs on now, so that tests run side by side
    // do not all crowd onto the first one.
    int cpu = ::sched_getcpu();
    // Normally the loop body does not run. If the current processor is unknown (-1) or not
    // allowed, it tries 0, 1, 2 and so on: with only 2 and 3 allowed it stops at 2.
    for (int i = 0; cpu < 0 || !CPU_ISSET(cpu, &saved_); ++i) cpu = i;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  }
  void TearDown() override {
    ::sched_setaffinity(0, sizeof saved_, &saved_);
    std::filesystem::remove_all(dir_);
  }
  std::function<Result<std::string, std::string>()> resource_dir() const {
    // The path is captured as a copy, so the returned function does not depend on the fixture's
    // member.
    return [d = dir_.string()] { return Result<std::string, std::string>(d); };
  }
  Result<std::string, std::string> transcribe(const std::string& audio, std::optional<std::string> language = {}) {
    return transcribe_audio(audio, language, slot_, library_, resource_dir());
  }

  std::filesystem::path dir_;
  std::string model_;
  cpu_set_t saved_;
  // Shared by the calls within one test, but new for the next, since GoogleTest builds a fixture
  // object for each test.
  SpeechSlot slot_;
  WatchedLibrary library_;
};

TEST_F(WhisperDictation, TranscribesWithTheModelLoadedOnceAndKept) {
  const std::string audio = tones(2.0);
  for (std::optional<std::string> language : {std::optional<std::string>(), std::optional<std::string>("nl")}) {
    auto out = transcribe(audio, language);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out.value(), "Hello world");
  }
  EXPECT_EQ(library_.loads, 1);
  EXPECT_NE(slot_.model.load(), nullptr);
  // The model stays in memory: the file is no longer needed.
  std::filesystem::remove(model_);
  EXPECT_EQ(transcribe(audio).value(), "Hello world");
  EXPECT_EQ(library_.loads, 1);
}

TEST_F(WhisperDictation, ConcurrentCallsLoadOnceAndRunOneAtATime) {
  const std::string audio = tones(1.5);
  // Sized before the threads start, so each thread writes its own element and the vector never
  // moves; no lock is needed. The texts are read only after the joins.
  std::vector<std::string> texts(8);
  std::vector<std::thread> callers;
  for (std::size_t i = 0; i < texts.size(); ++i)
    callers.emplace_back([&, i] {
      auto out = transcribe(audio);
      // An error text is stored as well, so a failing call shows its reason in the comparison
      // below.
      texts[i] = out.ok() ? out.value() : out.error();
    });
  for (std::thread& t : callers) t.join();
  for (const std::string& text : texts) EXPECT_EQ(text, "Hello world");
  EXPECT_EQ(library_.loads, 1);
  EXPECT_EQ(library_.most_running, 1);
}

TEST_F(WhisperDictation, EveryCallFreesItsState) {
  const std::string audio = tones(1.2);
  // These calls also load the model, so its memory is already part of the first reading.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(transcribe(audio).ok());  // warm up the allocator
  const std::size_t before = resident_bytes();
  for (int i = 0; i < 50; ++i) {
    auto out = transcribe(audio);
    ASSERT_TRUE(out.ok()) << i << ": " << out.error();
    ASSERT_EQ(library_.live_states, 0) << i;
  }
  // One kept state of this model holds well over 10 MB (its logits alone).
  const std::size_t after = resident_bytes();
  // Fifty kept states at over 10 MB each would add more than 500 MB, far beyond this allowance,
  // while ordinary allocator growth fits within it.
  EXPECT_LT(after, before + 64u * 1024 * 1024) << before << " -> " << after;
}

TEST_F(WhisperDictation, EmptyResultsHaveTheirTexts) {
  WavSpec header_only;
  struct Case {
    const char* name;
    test::TinyModelScript script;
    std::string audio;
    std::string message;
  } cases[] = {
      {"a header and no samples", test::TinyModelScript::Words, encode_base64(wav(header_only)),
       "Transcription failed (wav=44bytes): Input sample buffer was empty."},
      {"shorter than the second whisper.cpp needs", test::TinyModelScript::Words, tones(0.5),
       "Empty transcription (wav=16044bytes, segments=0)"},
      {"a model that hears no words", test::TinyModelScript::Silent, tones(2.0),
       "Empty transcription (wav=64044bytes, segments=0)"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(test::write_tiny_whisper_model(model_, c.script));
    // A slot of its own makes the call load the file just written; the fixture's slot would go on
    // using a model from before.
    SpeechSlot slot;
    auto out = transcribe_audio(c.audio, std::nullopt, slot, library_, resource_dir());
    ASSERT_FALSE(out.ok()) << c.name << ": " << out.value();
    EXPECT_EQ(out.error(), c.message) << c.name;
  }
}

TEST_F(WhisperDictation, ABrokenModelFailsToLoadAndTheNextCallTriesAgain) {
  const std::string whole = test::tiny_whisper_model(test::TinyModelScript::Words);
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // nullopt: no file at all
  } cases[] = {
      {"missing", std::nullopt},
      {"empty", std::string()},
      {"not a model", std::string(4096, 'x')},
      {"cut short", whole.substr(0, whole.size() / 2)},
      {"weights missing", whole.substr(0, whole.size() - 4 * 32 - 30)},
  };
  const std::string audio = tones(1.2);
  const std::string line = "[tavelbrook:dictation] Whisper model load failed at " + model_ + ": ";
  for (const Case& c : cases) {
    std::filesystem::remove(model_);
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // model is loaded. An empty string still creates a file, unlike nullopt.
    if (c.bytes) std::ofstream(model_, std::ios::binary) << *c.bytes;
    ::testing::internal::CaptureStderr();
    auto out = transcribe(audio);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(out.ok()) << c.name;
    EXPECT_EQ(out.error(), "Whisper model could not be loaded \u2014 check app install integrity") << c.name;
    // The line is searched for and not compared whole, as whisper.cpp may print messages of its
    // own around it.
    EXPECT_NE(err.find(line + "Failed to create a new whisper context.\n"), std::string::npos) << c.name << err;
    EXPECT_EQ(slot_.model.load(), nullptr) << c.name;
  }
  ASSERT_TRUE(test::write_tiny_whisper_model(model_, test::TinyModelScript::Words));
  auto out = transcribe(audio);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out.value(), "Hello world");
  // Five failed attempts, one for each case, and the good one after them.
  EXPECT_EQ(library_.loads, 6);
}

}  // namespace
}  // namespace tb
