// Helpers shared by the host's tests: where the test binary and the stand-in
// engine are, a process record for the stand-in with a short time-out, and
// checks on processes.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine_host/process.h"

namespace tb::testing {

inline std::string test_binary_dir() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  std::string path(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

// The compiled stand-in engine (standins/standin_engine.cpp).
inline std::string standin() { return TB_HOST_STANDIN; }

inline std::unique_ptr<SidecarProcess> standin_process(
    std::chrono::seconds timeout = std::chrono::seconds(3), std::vector<std::string> args = {},
    std::string program = standin()) {
  return std::make_unique<SidecarProcess>(
      "standin", std::move(args),
      [program]() -> Result<std::string, std::string> { return program; }, timeout);
}

// Whether a process with this id exists (a zombie counts: it has not been
// reaped).
inline bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Waits for `condition` up to a generous deadline; true if it came.
template <typename Condition>
bool eventually(Condition condition, std::chrono::seconds deadline = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace tb::testing
