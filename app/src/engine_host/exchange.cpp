// The request exchange.
//
// The slot lock is held for the whole exchange (write, wait, decode), so the
// requests of one kind reach its engine one at a time and never interleave on
// the pipe. Starting a program happens outside the lock; two threads that
// both find the slot empty may both start one, and the one that stores second
// kills its own.
//
// Whatever goes wrong inside an exchange, an exception included, fails that
// one request and replaces the process; the kind stays usable. A failure
// here must never take a flavour away until the program restarts.
//
// After a transport failure the child is killed and the slot emptied before
// the lock is released: a reply that arrives late can then never be read as
// the answer to the next request waiting for the lock. The request is written
// without blocking and within the same time-out as the reply, so an engine
// that stops reading its input cannot hold the kind's lock for ever.
#include "engine_host/exchange.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine_host/request_writer.h"
#include "engine_host/utf8.h"

namespace tb {
namespace {

using Clock = std::chrono::steady_clock;

std::string seconds_text(std::chrono::seconds s) { return std::to_string(s.count()) + "s"; }

// The most one write hands the pipe. A pipe write keeps the reader out until
// it has copied everything it was given, so a megabyte written in one go
// reaches the engine only once its last byte is in; in slices, the engine
// takes in the front of the line while the rest is being written.
constexpr std::size_t kWriteSlice = 64 * 1024;

// Writes all of `data` to the non-blocking pipe, or returns why it could not.
//
// With `lend`, the pipe is given references to the pages that hold `data`
// (vmsplice) instead of a copy of them: for a text of megabytes, copying into
// the pipe's own pages cost several times what the engine's read of them
// does. This is sound only for bytes that stay unchanged until the engine has
// read them: the long runs of the request's own texts. The request outlives
// the exchange, and the exchange ends only with the engine's answer, which
// an engine gives once it has read the whole line, or with the engine killed.
std::optional<std::string> write_all(int fd, std::string_view data, Clock::time_point deadline,
                                     std::chrono::seconds timeout, bool lend = false) {
  std::size_t done = 0;
  while (done < data.size()) {
    const std::size_t size = std::min(data.size() - done, kWriteSlice);
    ssize_t n;
    if (lend) {
      iovec piece{const_cast<char*>(data.data() + done), size};
      n = ::vmsplice(fd, &piece, 1, SPLICE_F_NONBLOCK);
      if (n < 0 && (errno == EINVAL || errno == ENOSYS || errno == EPERM)) {
        lend = false;  // not a pipe, or vmsplice not allowed here: copy instead
        continue;
      }
    } else {
      n = ::write(fd, data.data() + done, size);
    }
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return "failed to write whole buffer";
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::string(std::strerror(errno));
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return "timed out after " + seconds_text(timeout) + " (sidecar not reading its input?)";
    }
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));  // EINTR and time-out loop back
  }
  return std::nullopt;
}

// The longest reply line accepted for `request`. No finite bound holds every
// reply an engine could soundly give (a capture inside a look-ahead may repeat
// the rest of the text at each of 10,000 matches), so the bound is set where
// a reply stops being plausible and starts costing memory:
// - the text of a valid reply comes from the request: the matches (which do
//   not overlap) hold the subject once, and each capture group holds it once
//   more as a named group and once as a numbered capture; a replace reply
//   holds its result and the inserted texts, each about the subject and the
//   replacement again. An engine may escape every byte into six.
// - the rest (keys, offsets, group names, messages) of up to 10,000 match
//   records fits in the fixed allowance.
// The count of groups is bounded by the pattern's opening parentheses.
std::size_t reply_line_limit(const SidecarRequest& request) {
  constexpr std::size_t kFixed = std::size_t(64) << 20;
  constexpr std::size_t kEscape = 6;
  constexpr std::size_t kCeiling = std::size_t(1) << 30;  // decoding costs several times this
  const std::size_t groups = std::count(request.pattern.begin(), request.pattern.end(), '(');
  std::size_t copies = 1 + 2 * groups;
  std::size_t subject = request.text.size();
  if (request.replacement) {
    copies += 2;
    subject += request.replacement->size();
  }
  const std::size_t per_copy = kEscape * subject;
  if (per_copy != 0 && copies > (kCeiling - kFixed) / per_copy) return kCeiling;
  return kFixed + copies * per_copy;
}

// How long a failure message may wait for the stderr reader to take in what a
// dying engine wrote last.
constexpr std::chrono::seconds kLastWordsWait{1};

Result<SidecarResponse, RegexError> exchange(const SidecarProcess& process, SidecarChild& child,
                                             const SidecarRequest& request) {
  auto failure = [&](const std::string& context, const std::string& detail) {
    return Err{sidecar_error_with_tail(process.name, context, detail, child.tail())};
  };

  child.replies().set_line_limit(reply_line_limit(request));
  const auto write_deadline = Clock::now() + process.timeout;
  if (auto e = write_sidecar_request(request, [&](std::string_view piece, bool lasting) {
        return write_all(child.input(), piece, write_deadline, process.timeout, lasting);
      })) {
    return failure("write request", *e);
  }
  if (auto e = write_all(child.input(), "\n", write_deadline, process.timeout)) {
    return failure("write newline", *e);
  }

  const auto deadline = Clock::now() + process.timeout;
  ReplyItem item;
  switch (child.replies().receive_until(deadline, item)) {
    case ReplyChannel::Wait::TimedOut:
      return failure("timed out (hung sidecar?)", seconds_text(process.timeout));
    case ReplyChannel::Wait::Disconnected:
      child.tail().wait_closed(Clock::now() + kLastWordsWait);
      return failure("reader thread disconnected", "process died?");
    case ReplyChannel::Wait::Item:
      break;
  }
  if (item.is_error) return failure("read response", item.text);

  auto decoded = decode_sidecar_response(item.text);
  if (!decoded.ok()) return failure("parse response", decoded.error() + "; raw=" + item.text);
  return std::move(decoded).value();
}

}  // namespace

RegexError sidecar_error_with_tail(const std::string& label, const std::string& context,
                                   const std::string& detail, const StderrTail& tail) {
  std::string message = context + ": " + detail;
  const auto lines = tail.lines();
  if (!lines.empty()) {
    std::string joined;
    for (const std::string& l : lines) {
      joined += l;
      if (joined.empty() || joined.back() != '\n') joined += '\n';
    }
    message += "; sidecar stderr tail:\n";
    message += trim_end_unicode_space(joined);
  }
  return regex_error_sidecar(label, std::move(message));
}

namespace {

Result<SidecarResponse, RegexError> call(SidecarProcess& process, const SidecarRequest& request) {
  bool empty;
  {
    std::lock_guard guard(process.slot_lock);
    empty = !process.slot;
  }

  if (empty) {
    auto path = process.locate();
    if (!path.ok()) return Err{regex_error_sidecar(process.name, std::move(path).error())};
    auto spawned = spawn_sidecar(process.name, path.value(), process.arguments);
    if (!spawned.ok()) return Err{std::move(spawned).error()};
    // Declared before the guard so that a process that lost the race is
    // killed after the lock is released.
    std::unique_ptr<SidecarChild> fresh = std::move(spawned).value();
    std::lock_guard guard(process.slot_lock);
    if (!process.slot) process.slot = std::move(fresh);
  }

  std::lock_guard guard(process.slot_lock);
  if (!process.slot) {
    return Err{regex_error_sidecar(process.name, "proc vanished between spawn and use")};
  }
  try {
    auto outcome = exchange(process, *process.slot, request);
    if (!outcome.ok()) process.slot.reset();
    return outcome;
  } catch (...) {
    // Killed before the lock is released, like any failed exchange.
    process.slot.reset();
    throw;
  }
}

std::string exception_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

Result<SidecarResponse, RegexError> sidecar_call(SidecarProcess& process,
                                                 const SidecarRequest& request) {
  try {
    return call(process, request);
  } catch (...) {
    try {
      return Err{regex_error_sidecar(process.name, "exchange failed: " + exception_text())};
    } catch (...) {
      return Err{RegexError{}};
    }
  }
}

}  // namespace tb
