// The exchange against stand-in engine programs that misbehave on request
// (see standins/standin_engine.cpp: the pattern names the behaviour).
#include "engine_host/exchange.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "test_support.h"

namespace tb {
namespace {

using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

SidecarRequest test_request(std::string pattern, std::string text = "t") {
  return {"test", std::move(pattern), "", std::move(text), std::nullopt, "shell"};
}

// The echoing stand-in answers with its pid as the index.
std::uint64_t echo_pid(SidecarProcess& p, const std::string& text = "t") {
  auto r = sidecar_call(p, test_request("echo", text));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  if (!r.ok() || r.value().matches.empty()) return 0;
  EXPECT_EQ(r.value().matches[0].match, text);
  return r.value().matches[0].index;
}

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

TEST(Exchange, OneProcessServesEveryRequestAndAnErrorReplyKeepsIt) {
  auto p = testing::standin_process();
  const auto pid = echo_pid(*p, "first");
  ASSERT_NE(pid, 0u);
  EXPECT_EQ(echo_pid(*p, "second"), pid);

  auto err = sidecar_call(*p, test_request("error", "why"));
  ASSERT_TRUE(err.ok());
  EXPECT_EQ(err.value().status, SidecarResponse::Status::Error);
  EXPECT_EQ(err.value().message, "stand-in refuses: why");
  EXPECT_EQ(echo_pid(*p), pid);
}

TEST(Exchange, RequestReachesTheEngineIntact) {
  auto p = testing::standin_process();
  const std::string text = "line\nfeed \"quoted\" \\ tab\t é 😀 \x01";
  SidecarRequest req{"test", "echo", "gim", text, std::nullopt, "Shell"};
  auto r = sidecar_call(*p, req);
  ASSERT_TRUE(r.ok()) << r.error().message;
  const SidecarMatch& m = r.value().matches.at(0);
  EXPECT_EQ(m.match, text);
  EXPECT_EQ(m.groups.at("flags"), "gim");
  EXPECT_EQ(m.captures, (std::vector<std::optional<std::string>>{"Shell", std::nullopt}));
}

// A large text goes out in pieces: long plain runs straight from the
// request, escapes and short runs gathered between them. Runs of every length
// around the piece sizes, with escapes and multi-byte characters between
// them, must arrive exactly; and a second request built in the same buffer
// must arrive as itself, not with bytes of the first.
TEST(Exchange, ALargeTextArrivesWholeInPieces) {
  auto p = testing::standin_process();
  std::string text;
  const std::size_t runs[] = {0, 1, 4095, 4096, 4097, 16383, 16384, 65535, 65536, 65537, 300000, 7};
  const char* separators[] = {"\n", "\"", "\\", "\x01", "é", "😀", "\t\r"};
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < std::size(runs); ++i) {
      for (std::size_t k = 0; k < runs[i]; ++k) text += static_cast<char>('a' + (i + k) % 26);
      text += separators[i % std::size(separators)];
    }
  }
  const std::string first = text;
  SidecarRequest req{"test", "echo", "", text, std::nullopt, "Shell"};
  auto r = sidecar_call(*p, req);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_TRUE(r.value().matches.at(0).match == first) << "first text changed on the way";

  for (char& c : req.text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>('A' + (c - 'a'));
  }
  const std::string second = req.text;
  r = sidecar_call(*p, req);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_TRUE(r.value().matches.at(0).match == second) << "second text changed on the way";
}

// The largest text a command takes (10 MB) is six times as long on the wire
// when every byte needs a \u00xx escape: a 60 MB request, and as long a
// reply when the engine sends the text back, must both pass whole.
TEST(Exchange, ATextOfEscapesSixTimesItsSizeOnTheWire) {
  auto p = testing::standin_process(seconds(120));  // the stand-in reads it slowly
  const std::string text(10'000'000, '\x01');
  auto r = sidecar_call(*p, test_request("echo", text));
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_TRUE(r.value().matches.at(0).match == text) << "the text changed on the way";
}

// Every transport failure: its message, and a fresh process afterwards.
TEST(Exchange, ALastReplyWithoutLineFeedIsStillAReply) {
  auto p = testing::standin_process();
  auto r = sidecar_call(*p, test_request("nolf"));
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value().message, "last words");
  // The engine has ended since: the next request finds it gone, and the one
  // after that is served by a fresh process.
  EXPECT_FALSE(sidecar_call(*p, test_request("echo")).ok());
  EXPECT_NE(echo_pid(*p), 0u);
}

// The peak of this process's resident memory since the last reset.
std::size_t peak_memory_bytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  std::size_t kb = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> kb;
      break;
    }
    status.ignore(1 << 16, '\n');
  }
  return kb * 1024;
}

void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Every way an engine can fail an exchange. After each: a Sidecar error with
// the kind's label and a message that says what went wrong; the slot empty
// before the call returns; the failed process killed and reaped; the next
// request answered by a fresh process; the host's memory bounded whatever
// the engine wrote; and no process left once the host lets the kind go.
TEST(ExchangeFaults, EachFailureReplacesTheProcessAndLeavesNothingBehind) {
  struct Case {
    const char* name;
    const char* pattern;
    std::vector<std::string> message_starts;  // any one of them
    bool exits_at_start = false;
    // Time enough, on a loaded machine, to read the whole reply limit.
    seconds timeout{3};
  };
  const std::string too_long = "read response: reply longer than ";
  const Case cases[] = {
      {"hung", "hang", {"timed out (hung sidecar?): 3s; sidecar stderr tail:\nstand-in hanging"}},
      {"exits mid-request",
       "crash",
       {"reader thread disconnected: process died?; sidecar stderr tail:\nstand-in crashing"}},
      {"killed mid-reply",
       "killed",
       {"parse response: EOF while parsing a value at line 1 column 35; "
        "raw={\"status\":\"ok\",\"matches\":[{\"match\":"}},
      {"writes garbage", "garbage", {"parse response: expected value at line 1 column 1; raw=garbage\n"}},
      {"writes bytes that are not UTF-8", "badutf8", {"read response: stream did not contain valid UTF-8"}},
      {"writes an endless line", "endless", {too_long}, false, seconds(120)},
      {"writes stderr without end", "stderrflood", {"timed out (hung sidecar?): 3s; sidecar stderr tail:\nyyyy"}},
      {"exits at start",
       "echo",
       {"write request: Broken pipe", "write newline: Broken pipe",
        "reader thread disconnected: process died?; sidecar stderr tail:\nstand-in exiting at start"},
       true},
  };
  reset_peak_memory();
  const std::size_t memory_before = peak_memory_bytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string marker = ::testing::TempDir() + "/tb-host-exits-at-start";
    std::filesystem::remove(marker);
    auto p = testing::standin_process(
        c.timeout, c.exits_at_start ? std::vector<std::string>{"--exit-at-start-once", marker}
                                    : std::vector<std::string>{});
    std::vector<pid_t> seen;
    if (!c.exits_at_start) seen.push_back(static_cast<pid_t>(echo_pid(*p)));

    const auto started = Clock::now();
    auto r = sidecar_call(*p, test_request(c.pattern));
    ASSERT_FALSE(r.ok());
    EXPECT_LT(Clock::now() - started, c.timeout + seconds(5)) << "a failure takes the time-out at most";
    EXPECT_EQ(r.error().kind, RegexError::Kind::Sidecar);
    EXPECT_EQ(r.error().engine, "standin");
    bool matched = false;
    for (const auto& start : c.message_starts) matched = matched || starts_with(r.error().message, start);
    EXPECT_TRUE(matched) << r.error().message.substr(0, 300);
    EXPECT_LE(r.error().message.size(), 32 * (kStderrLineBytes + 8) + 4096) << "the message is bounded";
    {
      std::lock_guard g(p->slot_lock);
      EXPECT_FALSE(p->slot) << "slot emptied before the call returned";
    }
    if (c.exits_at_start) {
      std::ifstream(marker) >> seen.emplace_back();
      EXPECT_GT(seen.back(), 0);
    }
    EXPECT_FALSE(testing::process_exists(seen.back())) << "the failed process is killed and reaped";

    const auto fresh = static_cast<pid_t>(echo_pid(*p));
    EXPECT_NE(fresh, 0);
    EXPECT_NE(fresh, seen.back()) << "a fresh process answers the next request";
    seen.push_back(fresh);
    p.reset();
    for (pid_t pid : seen) EXPECT_FALSE(testing::process_exists(pid)) << "left behind: " << pid;
  }
  // An engine writing at pipe speed for the whole time-out would have cost
  // gigabytes; the reply limit for these small requests is 64 MiB.
  EXPECT_LT(peak_memory_bytes() - memory_before, std::size_t(512) << 20);
}

// Standard error is read to its end but only its tail is kept: an engine that
// writes a gigabyte there, half of it as one line, still answers, and the
// host keeps a few lines of it, the long one cut short.
TEST(ExchangeFaults, StandardErrorCostsOnlyItsTail) {
  auto p = testing::standin_process(seconds(120));
  reset_peak_memory();
  const std::size_t memory_before = peak_memory_bytes();
  auto r = sidecar_call(*p, test_request("stderrgig", "answered"));
  ASSERT_TRUE(r.ok()) << r.error().message.substr(0, 300);
  EXPECT_EQ(r.value().matches.at(0).match, "answered");
  EXPECT_LT(peak_memory_bytes() - memory_before, std::size_t(128) << 20);

  auto crash = sidecar_call(*p, test_request("crash"));
  ASSERT_FALSE(crash.ok());
  const std::string& m = crash.error().message;
  const std::string last_lines = std::string(63, 'y') + "\n" + std::string(kStderrLineBytes, 'x') +
                                 "\xE2\x80\xA6\nstand-in crashing";
  EXPECT_TRUE(m.size() > last_lines.size() &&
              m.compare(m.size() - last_lines.size(), last_lines.size(), last_lines) == 0)
      << m.substr(m.size() - std::min<std::size_t>(m.size(), 200));
  EXPECT_LT(m.size(), 32 * (kStderrLineBytes + 8));
}

// Running out of memory inside an exchange (here: decoding a valid reply of
// millions of match records under a memory limit) fails that request only;
// the kind goes on serving with a fresh process.
TEST(ExchangeFaults, AnExceptionInAnExchangeFailsOnlyThatRequest) {
  // Making and reading the large reply is slow on a loaded machine.
  auto p = testing::standin_process(seconds(120));
  const auto before = echo_pid(*p);
  ASSERT_NE(before, 0u);

  rlimit old{};
  ::getrlimit(RLIMIT_AS, &old);
  std::size_t size_kb = 0;
  {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key && key != "VmSize:") status.ignore(1 << 16, '\n');
    status >> size_kb;
  }
  rlimit tight = old;
  tight.rlim_cur = size_kb * 1024 + (std::size_t(512) << 20);
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
  // Eight million records: a 56 MB line, well over 512 MB once decoded.
  auto r = sidecar_call(*p, test_request("records", "8000000"));
  ::setrlimit(RLIMIT_AS, &old);

  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, RegexError::Kind::Sidecar);
  EXPECT_TRUE(starts_with(r.error().message, "exchange failed: std::bad_alloc") ||
              starts_with(r.error().message, "read response: out of memory"))
      << r.error().message.substr(0, 300);
  EXPECT_FALSE(testing::process_exists(static_cast<pid_t>(before)));
  for (int i = 0; i < 2; ++i) {
    const auto after = echo_pid(*p);
    EXPECT_NE(after, 0u) << "the kind is still usable";
    EXPECT_NE(after, before);
  }
}

TEST(Exchange, TheRealTimeOutIsFifteenSeconds) {
  const auto started = Clock::now();
  auto r = sidecar_test(EngineFlavor::Shell, test_request("hang"));
  const auto waited = Clock::now() - started;
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), regex_error_sidecar("shell",
                                           "timed out (hung sidecar?): 15s; sidecar stderr tail:\n"
                                           "stand-in hanging"));
  EXPECT_GE(waited, seconds(15));
  EXPECT_LT(waited, seconds(20));
}

TEST(Exchange, TheTailKeepsTheLast32Lines) {
  auto p = testing::standin_process();
  auto r = sidecar_call(*p, test_request("stderr40"));
  ASSERT_FALSE(r.ok());
  std::string want = "timed out (hung sidecar?): 3s; sidecar stderr tail:\n";
  for (int i = 9; i <= 40; ++i) want += "line " + std::to_string(i) + (i < 40 ? "\n" : "");
  EXPECT_EQ(r.error().message, want);
}

TEST(Exchange, ABlankTailStillAddsItsHeading) {
  auto p = testing::standin_process();
  auto r = sidecar_call(*p, test_request("blankstderr"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "timed out (hung sidecar?): 3s; sidecar stderr tail:\n");
}

TEST(Exchange, ANonUtf8StderrLineDoesNotBreakTheEngine) {
  // The engine writes a bad line and then more than a pipe holds: the host
  // must keep draining its standard error, or the engine dies or blocks.
  auto p = testing::standin_process(seconds(2));
  const auto pid = echo_pid(*p);
  auto r = sidecar_call(*p, test_request("badstderr", "still here"));
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value().matches.at(0).match, "still here");
  EXPECT_EQ(r.value().matches.at(0).index, pid);
  // Lines before the bad one stay in the tail; nothing after it is kept.
  auto hang = sidecar_call(*p, test_request("hang"));
  ASSERT_FALSE(hang.ok());
  EXPECT_EQ(hang.error().message, "timed out (hung sidecar?): 2s; sidecar stderr tail:\nbefore");
}

TEST(Exchange, WritingIsBoundedByTheTimeOut) {
  // An engine that never reads, and a request far larger than a pipe holds.
  auto p = testing::standin_process(seconds(1), {"--never-read"});
  const auto started = Clock::now();
  auto r = sidecar_call(*p, test_request("echo", std::string(4 << 20, 'x')));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "write request: timed out after 1s (sidecar not reading its input?)");
  EXPECT_LT(Clock::now() - started, seconds(3));
}

TEST(Exchange, ALateReplyIsNeverTakenForTheNextRequest) {
  // A request waiting for the lock while another times out must not be
  // answered with the timed-out request's late reply.
  auto p = testing::standin_process(seconds(1));
  const auto first = static_cast<pid_t>(echo_pid(*p));
  ASSERT_NE(first, 0);
  const std::string received = ::testing::TempDir() + "/tb-host-late-received";
  std::filesystem::remove(received);
  std::thread slow([&] { EXPECT_FALSE(sidecar_call(*p, test_request("late", received)).ok()); });
  // Once the engine has the slow request, its exchange holds the lock.
  ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(received); }));
  auto r = sidecar_call(*p, test_request("echo", "mine"));
  slow.join();
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value().matches.at(0).match, "mine");
  // The process that owed the late reply is gone, so it can never arrive.
  EXPECT_FALSE(testing::process_exists(first));
  EXPECT_EQ(echo_pid(*p, "and again"), r.value().matches.at(0).index);
}

TEST(Exchange, StartFailures) {
  const std::string dir = ::testing::TempDir() + "/tb-host-start";
  std::filesystem::create_directories(dir + "/a-directory");
  const std::string plain = dir + "/not-executable";
  std::ofstream(plain) << "#!/bin/sh\n";
  ::chmod(plain.c_str(), 0644);

  for (const std::string& path : {plain, dir + "/a-directory"}) {
    auto p = testing::standin_process(seconds(1), {}, path);
    auto r = sidecar_call(*p, test_request("echo"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), regex_error_sidecar("standin", "spawn " + path + ": Permission denied"));
    // Nothing was stored: the next request tries again.
    EXPECT_FALSE(sidecar_call(*p, test_request("echo")).ok());
  }

  SidecarProcess missing("go", {}, []() -> Result<std::string, std::string> {
    return Err{std::string("tavelbrook-go-engine not found next to the app executable; app "
                           "bundle may be corrupt")};
  });
  auto r = sidecar_call(missing, test_request("echo"));
  EXPECT_EQ(r.error(), regex_error_sidecar("go", "tavelbrook-go-engine not found next to the app "
                                                 "executable; app bundle may be corrupt"));
}

TEST(Exchange, ConcurrentRequestsEachGetTheirOwnAnswer) {
  auto p = testing::standin_process(seconds(10));
  constexpr int kThreads = 4, kRequests = 40;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRequests; ++i) {
        // Large enough that an interleaved write would split a line.
        const std::string text = std::to_string(t) + ":" + std::to_string(i) +
                                 std::string(100'000 + t * 7 + i, static_cast<char>('a' + t));
        auto r = sidecar_call(*p, test_request("echo", text));
        if (!r.ok() || r.value().matches.size() != 1 || r.value().matches[0].match != text) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(ProcessHygiene, NoEngineInheritsAnotherEnginesPipes) {
  auto first = testing::standin_process();
  auto second = testing::standin_process();
  auto count = [](SidecarProcess& p) {
    auto r = sidecar_call(p, test_request("fds"));
    EXPECT_TRUE(r.ok());
    return r.ok() ? r.value().matches.at(0).match : std::string("?");
  };
  const std::string baseline = count(*first);  // whatever the test runner left open
  EXPECT_EQ(count(*second), baseline);  // not three more from the first engine
}

TEST(ProcessHygiene, ChildGetsDefaultSignalsAndAnEmptyMask) {
  // The host ignores SIGPIPE and this thread blocks SIGUSR1; neither may
  // reach the engine.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  auto p = testing::standin_process(seconds(5));
  auto r = sidecar_call(*p, test_request("signals"));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_TRUE(r.ok()) << r.error().message;
  // SigIgn and SigBlk in hexadecimal. glibc itself may leave its two
  // internal real-time signals ignored; SIGPIPE (bit 13) must be default.
  unsigned long long ignored = 0, blocked = 1;
  std::sscanf(r.value().matches.at(0).match.c_str(), "%llx %llx", &ignored, &blocked);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << r.value().matches.at(0).match;
  EXPECT_EQ(blocked, 0u) << r.value().matches.at(0).match;

  struct sigaction sa;
  ::sigaction(SIGPIPE, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, SIG_IGN) << "the host itself ignores SIGPIPE";
}

}  // namespace
}  // namespace tb
