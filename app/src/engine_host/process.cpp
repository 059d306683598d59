// Engine processes and their reader threads.
//
// Every pipe end the host keeps is close-on-exec, so an engine program never
// inherits another engine's pipes. The host ignores SIGPIPE (a write to an
// engine that died must fail, not end the program), and the child gets
// default signal dispositions and an empty signal mask back, since both would
// otherwise be inherited across exec.
//
// No engine may outlive the desktop program, however that ends: an engine
// busy in a runaway match never reads the end of its input, and an exit,
// a crash or SIGKILL runs no handler of ours. So each engine is started with
// a parent-death signal (SIGKILL). Linux sends it when the *thread* that
// started the child ends, not the process, and requests arrive on worker
// threads that may come and go; so every engine is started from one spawning
// thread that lives as long as the program. posix_spawn cannot set the
// signal, hence fork and exec, with only async-signal-safe calls in between.
//
// Each running engine has two detached reader threads: stdout lines go into
// the reply channel, so a waiting request never blocks in a pipe read and can
// give up at its deadline; stderr lines go into a tail of the last 32. Both
// keep a bounded amount of what they read, and nothing a reader meets
// (memory running out included) may end the program: a reader that fails
// stops, and the exchange reports it as a transport failure.
#include "engine_host/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <system_error>
#include <thread>

#include "engine_host/utf8.h"
#include "tavelbrook/exec_report.h"

extern char** environ;

namespace tb {

StderrTail::StderrTail() {}

void StderrTail::push(std::string line) {
  std::lock_guard guard(lock_);
  if (lines_.size() == kStderrTailLines) lines_.pop_front();
  lines_.push_back(std::move(line));
}

std::deque<std::string> StderrTail::lines() const {
  std::lock_guard guard(lock_);
  return lines_;
}

void StderrTail::close() {
  {
    std::lock_guard guard(lock_);
    closed_ = true;
  }
  closed_signal_.notify_all();
}

bool StderrTail::wait_closed(std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock guard(lock_);
  return closed_signal_.wait_until(guard, deadline, [this] { return closed_; });
}

bool ReplyChannel::send(ReplyItem item) {
  {
    std::lock_guard guard(lock_);
    if (receiver_gone_) return false;
    items_.push_back(std::move(item));
  }
  ready_.notify_one();
  return true;
}

void ReplyChannel::close_sender(const char* failure) {
  {
    std::lock_guard guard(lock_);
    sender_gone_ = true;
    failure_ = failure;
  }
  ready_.notify_one();
}

void ReplyChannel::close_receiver() {
  std::lock_guard guard(lock_);
  receiver_gone_ = true;
  items_.clear();
}

ReplyChannel::Wait ReplyChannel::receive_until(std::chrono::steady_clock::time_point deadline,
                                               ReplyItem& out) {
  std::unique_lock guard(lock_);
  ready_.wait_until(guard, deadline, [this] { return !items_.empty() || sender_gone_; });
  if (!items_.empty()) {
    out = std::move(items_.front());
    items_.pop_front();
    return Wait::Item;
  }
  if (!sender_gone_) return Wait::TimedOut;
  if (failure_) {
    out = {true, failure_};
    failure_ = nullptr;
    return Wait::Item;
  }
  return Wait::Disconnected;
}

SidecarChild::SidecarChild(pid_t pid, int input, std::shared_ptr<ReplyChannel> replies,
                           std::shared_ptr<StderrTail> tail)
    : pid_(pid), input_(input), replies_(std::move(replies)), tail_(std::move(tail)) {}

SidecarChild::~SidecarChild() {
  ::kill(pid_, SIGKILL);  // errors ignored: the process may have ended already
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  ::close(input_);
  replies_->close_receiver();
  // The reader threads see the end of the dead process's output and stop.
}

SidecarProcess::SidecarProcess(std::string label, std::vector<std::string> arguments,
                               LocateFunction locate, std::chrono::seconds timeout)
    : name(std::move(label)),
      arguments(std::move(arguments)),
      locate(std::move(locate)),
      timeout(timeout) {}

namespace {

// Reads a pipe line by line through a 64 KiB buffer. A line is everything up
// to and including the next line feed, or up to the end of input.
class LineReader {
 public:
  enum class Status { Line, TooLong, End, Error };

  explicit LineReader(int fd) : fd_(fd) {}

  // Reads the next line into `line`. A line longer than `max_bytes` (line
  // feed included) stops the reading at that length with TooLong; `line`
  // then holds its first `max_bytes` bytes and skip_line() drops the rest.
  Status next(std::string& line, std::string& error, std::size_t max_bytes) {
    line.clear();
    while (true) {
      if (start_ < end_) {
        const char* begin = buf_ + start_;
        const void* lf = std::memchr(begin, '\n', end_ - start_);
        std::size_t take =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) + 1 : end_ - start_;
        if (take > max_bytes - line.size()) {
          take = max_bytes - line.size();
          line.append(begin, take);
          start_ += take;
          return Status::TooLong;
        }
        if (!lf && line.capacity() < hint_) line.reserve(std::min(hint_, max_bytes));
        line.append(begin, take);
        start_ += take;
        if (lf) {
          if (line.size() > sizeof buf_) hint_ = line.size() + line.size() / 8;
          return Status::Line;
        }
      }
      const ssize_t n = fill();
      if (n < 0) {
        error = std::strerror(errno);
        return Status::Error;
      }
      if (n == 0) return line.empty() ? Status::End : Status::Line;
    }
  }

  // Drops the rest of the current line; false at the end of input.
  bool skip_line() {
    while (true) {
      if (start_ < end_) {
        const void* lf = std::memchr(buf_ + start_, '\n', end_ - start_);
        if (lf) {
          start_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buf_) + 1;
          return true;
        }
      }
      if (fill() <= 0) return false;
    }
  }

  // Reads and drops everything up to the end of input.
  void drain() {
    while (fill() > 0) {
    }
  }

 private:
  ssize_t fill() {
    ssize_t n;
    do {
      n = ::read(fd_, buf_, sizeof buf_);
    } while (n < 0 && errno == EINTR);
    start_ = 0;
    end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n;
  }

  int fd_;
  char buf_[64 * 1024];
  // Room made at once for a line that runs past the buffer: a little more
  // than the last such line took. An engine answers the same requests again
  // and again with replies of much the same size, and a reply of megabytes
  // then fills one allocation instead of being moved each time it doubles.
  std::size_t hint_ = 0;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

void read_stdout(int fd, std::shared_ptr<ReplyChannel> channel) {
  const char* failure = nullptr;
  try {
    LineReader reader(fd);
    std::string line, error;
    while (true) {
      const std::size_t limit = channel->line_limit();
      const auto status = reader.next(line, error, limit);
      if (status == LineReader::Status::End) break;
      if (status == LineReader::Status::Error) {
        channel->send({true, error});
        break;
      }
      if (status == LineReader::Status::TooLong) {
        channel->send({true, "reply longer than " + std::to_string(limit) +
                                 " bytes, more than any valid reply to the request"});
        break;
      }
      if (!is_valid_utf8(line)) {
        channel->send({true, "stream did not contain valid UTF-8"});
        break;
      }
      if (!channel->send({false, std::move(line)})) break;
    }
  } catch (const std::bad_alloc&) {
    failure = "out of memory while reading the reply";
  } catch (...) {
    failure = "the reply reader failed";
  }
  // Closing the pipe ends the engine's writing with a broken pipe; the
  // exchange kills it after any read error anyway.
  ::close(fd);
  channel->close_sender(failure);
}

// Drops a character cut short at the end of `line`.
void drop_partial_character(std::string& line) {
  const std::size_t n = line.size();
  for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
    const unsigned char c = static_cast<unsigned char>(line[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    const std::size_t width = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (width > back) line.resize(n - back);
    return;
  }
}

// After a line that is not UTF-8 the tail stops taking lines, but the pipe is
// still drained: closing it would make the engine's next write to standard
// error fail with a broken pipe, or block it once the pipe is full. A line
// longer than the tail keeps is cut, marked with an ellipsis, and the rest of
// it dropped as it arrives.
void read_stderr(int fd, std::shared_ptr<StderrTail> tail) {
  LineReader reader(fd);
  try {
    std::string line, error;
    while (true) {
      const auto status = reader.next(line, error, kStderrLineBytes);
      if (status != LineReader::Status::Line && status != LineReader::Status::TooLong) break;
      if (status == LineReader::Status::TooLong) {
        drop_partial_character(line);
        line += "\xE2\x80\xA6\n";  // …
      }
      if (!is_valid_utf8(line)) break;
      tail->push(std::move(line));
      if (status == LineReader::Status::TooLong && !reader.skip_line()) break;
    }
  } catch (...) {
    // Out of memory or the like: the tail keeps what it has.
  }
  reader.drain();
  ::close(fd);
  tail->close();
}

void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// A close-on-exec pipe whose ends are both above the standard streams, so
// that the dup2 calls in the child cannot clobber one another even when the
// desktop program was started with a standard stream closed.
bool make_pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  for (int k = 0; k < 2; ++k) {
    if (fds[k] < 3) {
      const int moved = ::fcntl(fds[k], F_DUPFD_CLOEXEC, 3);
      const int saved = errno;
      ::close(fds[k]);
      if (moved < 0) {
        ::close(fds[1 - k]);
        errno = saved;
        return false;
      }
      fds[k] = moved;
    }
  }
  return true;
}

void close_all(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
}

RegexError spawn_error(const std::string& label, const std::string& path, const std::string& why) {
  return regex_error_sidecar(label, "spawn " + path + ": " + why);
}

// What the spawning thread needs to start one program, prepared by the
// caller so that the spawning thread allocates nothing.
struct SpawnJob {
  const char* path;
  char* const* argv;
  int stdin_fd, stdout_fd, stderr_fd;
  // Filled in by the spawning thread.
  pid_t pid = -1;
  int error = 0;  // errno of a failed start
  bool done = false;
};

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_engine(const SpawnJob& job, pid_t parent, int report) {
  auto fail = [report] {
    sidecar::write_exec_report(report, errno);
    ::_exit(127);
  };
  // The spawning thread has every signal blocked, so nothing is delivered
  // here before the dispositions are back to their defaults.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
  // The desktop program may have died before the signal was armed.
  if (::getppid() != parent) ::_exit(127);
  if (::dup2(job.stdin_fd, STDIN_FILENO) < 0 || ::dup2(job.stdout_fd, STDOUT_FILENO) < 0 ||
      ::dup2(job.stderr_fd, STDERR_FILENO) < 0) {
    fail();
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);  // EINVAL ignored
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(job.path, job.argv, environ);
  fail();
  ::_exit(127);  // not reached: fail() ends the child
}

void run_spawn(SpawnJob& job) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    job.error = errno;
    return;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) become_engine(job, parent, report[1]);
  ::close(report[1]);
  if (pid < 0) {
    job.error = errno;
    ::close(report[0]);
    return;
  }
  if (const std::optional<int> exec_error = sidecar::read_exec_report(report[0])) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    job.error = *exec_error;
    return;
  }
  job.pid = pid;
}

// The one thread that starts engine programs. It is made on first use and
// never ends, so that the children's parent-death signal fires only when
// the program itself ends.
class Spawner {
 public:
  static Spawner& instance() {
    static Spawner* const spawner = new Spawner;  // never destroyed: see above
    return *spawner;
  }

  // Runs the job on the spawning thread and waits for it.
  void run(SpawnJob& job) {
    std::unique_lock guard(lock_);
    if (!started_) {
      std::thread(&Spawner::serve, this).detach();  // may throw system_error
      started_ = true;
    }
    queue_.push_back(&job);
    wake_.notify_all();
    done_.wait(guard, [&job] { return job.done; });
  }

 private:
  void serve() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock guard(lock_);
    while (true) {
      wake_.wait(guard, [this] { return !queue_.empty(); });
      SpawnJob* job = queue_.front();
      queue_.pop_front();
      guard.unlock();
      run_spawn(*job);
      guard.lock();
      job->done = true;
      done_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_, done_;
  std::deque<SpawnJob*> queue_;
  bool started_ = false;
};

}  // namespace

Result<std::unique_ptr<SidecarChild>, RegexError> spawn_sidecar(
    const std::string& label, const std::string& path, const std::vector<std::string>& arguments) {
  ignore_sigpipe_once();

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if (!make_pipe(in) || !make_pipe(out) || !make_pipe(err)) {
    const std::string why = std::strerror(errno);
    close_all({in[0], in[1], out[0], out[1], err[0], err[1]});
    return Err{spawn_error(label, path, why)};
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  SpawnJob job{path.c_str(), argv.data(), in[0], out[1], err[1]};
  try {
    Spawner::instance().run(job);
  } catch (const std::system_error& e) {
    close_all({in[0], in[1], out[0], out[1], err[0], err[1]});
    return Err{spawn_error(label, path, std::string("cannot start spawning thread: ") + e.what())};
  }
  close_all({in[0], out[1], err[1]});
  if (job.pid < 0) {
    close_all({in[1], out[0], err[0]});
    return Err{spawn_error(label, path, std::strerror(job.error))};
  }
  const pid_t pid = job.pid;

  // Writes are bounded by the exchange's deadline, so they must never block.
  ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
  // Larger pipes let a request or a reply of a megabyte go in a few writes
  // instead of waking the other side every 64 KiB; the system's cap may
  // refuse them, which only costs speed.
  ::fcntl(in[1], F_SETPIPE_SZ, 1 << 20);
  ::fcntl(out[0], F_SETPIPE_SZ, 1 << 20);

  std::unique_ptr<SidecarChild> child;
  std::shared_ptr<ReplyChannel> channel;
  std::shared_ptr<StderrTail> tail;
  try {
    channel = std::make_shared<ReplyChannel>();
    tail = std::make_shared<StderrTail>();
    child = std::make_unique<SidecarChild>(pid, in[1], channel, tail);
  } catch (...) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    close_all({in[1], out[0], err[0]});
    throw;
  }
  int stderr_fd = err[0];
  try {
    std::thread(read_stdout, out[0], channel).detach();
    out[0] = -1;
    std::thread(read_stderr, stderr_fd, tail).detach();
  } catch (const std::exception& e) {
    // The child is killed with its record; a reader already running stops
    // at the end of the dead process's output.
    close_all({out[0], stderr_fd});
    child.reset();
    return Err{spawn_error(label, path, std::string("cannot start reader thread: ") + e.what())};
  }
  return child;
}

}  // namespace tb
