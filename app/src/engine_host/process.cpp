// Engine processes and their reader threads.
//
// Every pipe end the host keeps is close-on-exec, so an engine program never
// inherits another engine's pipes: when the desktop program exits, each
// engine sees the end of its own input and exits too. The host ignores
// SIGPIPE (a write to an engine that died must fail, not end the program),
// and the child gets default signal dispositions and an empty signal mask
// back, since both would otherwise be inherited across exec.
//
// Each running engine has two detached reader threads: stdout lines go into
// the reply channel, so a waiting request never blocks in a pipe read and can
// give up at its deadline; stderr lines go into a tail of the last 32.
#include "engine_host/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <system_error>
#include <thread>

#include "engine_host/utf8.h"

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

bool ReplyChannel::send(ReplyItem item) {
  {
    std::lock_guard guard(lock_);
    if (receiver_gone_) return false;
    items_.push_back(std::move(item));
  }
  ready_.notify_one();
  return true;
}

void ReplyChannel::close_sender() {
  {
    std::lock_guard guard(lock_);
    sender_gone_ = true;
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
  return sender_gone_ ? Wait::Disconnected : Wait::TimedOut;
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

// Reads a pipe line by line through an 8 KiB buffer. A line is everything up
// to and including the next line feed, or up to the end of input.
class LineReader {
 public:
  enum class Status { Line, End, Error };

  explicit LineReader(int fd) : fd_(fd) {}

  Status next(std::string& line, std::string& error) {
    line.clear();
    while (true) {
      if (start_ < end_) {
        const char* begin = buf_ + start_;
        const void* lf = std::memchr(begin, '\n', end_ - start_);
        const std::size_t take =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) + 1 : end_ - start_;
        line.append(begin, take);
        start_ += take;
        if (lf) return Status::Line;
      }
      const ssize_t n = fill();
      if (n < 0) {
        error = std::strerror(errno);
        return Status::Error;
      }
      if (n == 0) return line.empty() ? Status::End : Status::Line;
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
  char buf_[8192];
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

void read_stdout(int fd, std::shared_ptr<ReplyChannel> channel) {
  LineReader reader(fd);
  std::string line, error;
  while (true) {
    const auto status = reader.next(line, error);
    if (status == LineReader::Status::End) break;
    if (status == LineReader::Status::Error) {
      channel->send({true, error});
      break;
    }
    if (!is_valid_utf8(line)) {
      channel->send({true, "stream did not contain valid UTF-8"});
      break;
    }
    if (!channel->send({false, std::move(line)})) break;
  }
  ::close(fd);
  channel->close_sender();
}

// After a line that is not UTF-8 the tail stops taking lines, but the pipe is
// still drained: closing it would make the engine's next write to standard
// error fail with a broken pipe, or block it once the pipe is full.
void read_stderr(int fd, std::shared_ptr<StderrTail> tail) {
  LineReader reader(fd);
  std::string line, error;
  while (reader.next(line, error) == LineReader::Status::Line) {
    if (!is_valid_utf8(line)) {
      reader.drain();
      break;
    }
    tail->push(std::move(line));
  }
  ::close(fd);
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

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close_all({in[0], out[1], err[1]});
  if (rc != 0) {
    close_all({in[1], out[0], err[0]});
    return Err{spawn_error(label, path, std::strerror(rc))};
  }

  // Writes are bounded by the exchange's deadline, so they must never block.
  ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
  // A larger pipe lets a request of a megabyte go in a few writes instead of
  // waking the engine every 64 KiB; the system's cap may refuse it, which
  // only costs speed.
  ::fcntl(in[1], F_SETPIPE_SZ, 1 << 20);

  auto channel = std::make_shared<ReplyChannel>();
  auto tail = std::make_shared<StderrTail>();
  auto child = std::make_unique<SidecarChild>(pid, in[1], channel, tail);
  int stderr_fd = err[0];
  try {
    std::thread(read_stdout, out[0], channel).detach();
    out[0] = -1;
    std::thread(read_stderr, stderr_fd, tail).detach();
  } catch (const std::system_error& e) {
    // The child is killed with its record; a reader already running stops
    // at the end of the dead process's output.
    close_all({out[0], stderr_fd});
    child.reset();
    return Err{spawn_error(label, path, std::string("cannot start reader thread: ") + e.what())};
  }
  return child;
}

}  // namespace tb
