// Helpers shared by the host's tests: where the test binary and the stand-in
// engines are, and a process record for a stand-in with a short time-out.
#pragma once

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine_host/process.h"

namespace tb::testing {

inline std::string test_binary_dir() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  std::string path(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

inline std::string standin(const std::string& name) {
  return std::string(TB_HOST_STANDINS) + "/" + name;
}

inline std::unique_ptr<SidecarProcess> standin_process(
    std::chrono::seconds timeout = std::chrono::seconds(3), std::vector<std::string> args = {},
    std::string program = standin("standin_engine.py")) {
  return std::make_unique<SidecarProcess>(
      "standin", std::move(args),
      [program]() -> Result<std::string, std::string> { return program; }, timeout);
}

}  // namespace tb::testing
