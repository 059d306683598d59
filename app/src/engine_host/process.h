// Engine processes: the per-kind record, one running engine program with its
// three pipes, the two reader threads that serve it, and its stderr tail.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/regex/regex_error.h"
#include "core/result.h"

namespace tb {

inline constexpr std::size_t kStderrTailLines = 32;
// The most of one stderr line the tail keeps; the rest of the line is read
// and dropped. Messages quote the tail, and an engine may write without end.
inline constexpr std::size_t kStderrLineBytes = 4096;

// The last lines an engine program wrote to standard error, oldest first,
// each with its line feed when it had one.
class StderrTail {
 public:
  StderrTail();
  void push(std::string line);
  std::deque<std::string> lines() const;

  // Called by the stderr reader when it stops.
  void close();
  // Waits until the reader has stopped or the deadline passes; true if it
  // has stopped.
  bool wait_closed(std::chrono::steady_clock::time_point deadline) const;

 private:
  mutable std::mutex lock_;
  mutable std::condition_variable closed_signal_;
  std::deque<std::string> lines_;
  bool closed_ = false;
};

// One item from the stdout reader: a line (with its line feed when it had
// one) or a read error.
struct ReplyItem {
  bool is_error = false;
  std::string text;
};

// Channel from the stdout reader thread to the exchange. The receiver sees
// it disconnected once the reader has stopped and every item sent before has
// been taken.
class ReplyChannel {
 public:
  enum class Wait { Item, Disconnected, TimedOut };

  bool send(ReplyItem item);  // false once the receiver is gone
  // `failure`, when given, is a fixed text that the receiver gets as a read
  // error once the items before it are taken: the reader stopped for a
  // reason of its own, not at the end of the output. Allocates nothing, so a
  // reader can call it after running out of memory.
  void close_sender(const char* failure = nullptr);
  void close_receiver();
  Wait receive_until(std::chrono::steady_clock::time_point deadline, ReplyItem& out);

  // The longest reply line the reader accepts, set by the exchange for each
  // request before it is written. A longer line is a read error.
  void set_line_limit(std::size_t bytes) { line_limit_.store(bytes, std::memory_order_relaxed); }
  std::size_t line_limit() const { return line_limit_.load(std::memory_order_relaxed); }

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<ReplyItem> items_;
  bool sender_gone_ = false;
  bool receiver_gone_ = false;
  const char* failure_ = nullptr;
  std::atomic<std::size_t> line_limit_{std::size_t(64) << 20};
};

// One running engine program. Destroying it kills and reaps the process.
class SidecarChild {
 public:
  SidecarChild(pid_t pid, int input, std::shared_ptr<ReplyChannel> replies,
               std::shared_ptr<StderrTail> tail);
  ~SidecarChild();
  SidecarChild(const SidecarChild&) = delete;
  SidecarChild& operator=(const SidecarChild&) = delete;

  pid_t pid() const { return pid_; }
  int input() const { return input_; }  // non-blocking write end of stdin
  ReplyChannel& replies() { return *replies_; }
  const StderrTail& tail() const { return *tail_; }

 private:
  pid_t pid_;
  int input_;
  std::shared_ptr<ReplyChannel> replies_;
  std::shared_ptr<StderrTail> tail_;
};

using LocateFunction = std::function<Result<std::string, std::string>()>;

// The per-kind record: at most one running engine program in its slot.
struct SidecarProcess {
  SidecarProcess(std::string label, std::vector<std::string> arguments, LocateFunction locate,
                 std::chrono::seconds timeout = std::chrono::seconds(15));

  const std::string name;  // the kind's label, the `engine` of its errors
  const std::vector<std::string> arguments;
  const LocateFunction locate;
  // The longest wait for one reply, and for writing one request.
  const std::chrono::seconds timeout;

  std::mutex slot_lock;
  std::unique_ptr<SidecarChild> slot;
};

// Starts the program with its three standard streams piped and its two
// reader threads running. The program is killed when the desktop program
// ends, however it ends.
Result<std::unique_ptr<SidecarChild>, RegexError> spawn_sidecar(
    const std::string& label, const std::string& path, const std::vector<std::string>& arguments);

}  // namespace tb
