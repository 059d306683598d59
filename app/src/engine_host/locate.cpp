// Engine location and the per-kind availability cache.
//
// The cache holds one atomic byte per kind: 0 not yet tested, 1 not
// available, 2 available. It is filled without a lock; two first tests of a
// kind may both run and store the same answer. Once stored, an answer lasts
// for the run, so an engine program removed later still counts as present
// and its next start reports the not-found text.
#include "engine_host/locate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "engine_host/engine_host.h"
#include "engine_host/utf8.h"

namespace tb {
namespace {

std::atomic<unsigned char> g_available[kEngineProgramKinds];

bool entry_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;  // follows links; any kind of entry
}

// The running executable's path, or the system's error text.
Result<std::string, std::string> executable_path() {
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n < 0) return Err{std::string(std::strerror(errno))};
  if (static_cast<std::size_t>(n) >= buf.size()) return Err{std::string("path too long")};
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

// The parent directory of an absolute path, if it has one.
std::optional<std::string> parent_directory(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  if (slash == 0) return path == "/" ? std::nullopt : std::optional<std::string>("/");
  return path.substr(0, slash);
}

std::string join(const std::string& dir, const std::string& name) {
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string not_found(const std::string& program) {
  return program + " not found next to the app executable; app bundle may be corrupt";
}

}  // namespace

std::string engine_program_name(EngineFlavor kind) {
  return "tavelbrook-" + std::string(engine_label(kind)) + "-engine";
}

std::string engine_override_variable(EngineFlavor kind) {
  std::string name = "TAVELBROOK_";
  for (char c : engine_label(kind)) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name + "_BIN";
}

std::vector<std::string> engine_start_arguments(EngineFlavor kind) {
  // The Java engine is a JVM: its own signal handlers would fight ours over
  // the broken-pipe and kill signals.
  if (kind == EngineFlavor::Java) return {"-XX:-EnableSignalHandling"};
  return {};
}

Result<std::string, std::string> find_in_path_list(std::string_view path_list,
                                                   const std::string& program) {
  std::size_t start = 0;
  while (start <= path_list.size()) {
    std::size_t end = path_list.find(':', start);
    if (end == std::string_view::npos) end = path_list.size();
    const std::string dir(path_list.substr(start, end - start));
    if (!dir.empty() && dir.front() == '/') {
      const std::string candidate = join(dir, program);
      if (entry_exists(candidate)) return candidate;
    }
    start = end + 1;
  }
  return Err{not_found(program)};
}

Result<std::string, std::string> locate_binary(EngineFlavor kind) {
  const std::string program = engine_program_name(kind);
  auto exe = executable_path();
  if (exe.ok()) {
    if (auto dir = parent_directory(exe.value())) {
      const std::string candidate = join(*dir, program);
      if (entry_exists(candidate)) return candidate;
    }
    return Err{not_found(program)};
  }
  std::cerr << "locate_binary(" << engine_label(kind)
            << "): path of the running executable is unavailable: " << exe.error()
            << " \u2014 falling back to PATH lookup\n";
  const char* path = std::getenv("PATH");
  if (path == nullptr) return Err{not_found(program)};
  return find_in_path_list(path, program);
}

bool sidecar_available(EngineFlavor kind) {
  const int i = static_cast<int>(kind);
  if (i < 0 || i >= kEngineProgramKinds) return false;
  const unsigned char cached = g_available[i].load(std::memory_order_acquire);
  if (cached != 0) return cached == 2;

  bool available = false;
  const char* override_value = std::getenv(engine_override_variable(kind).c_str());
  if (override_value != nullptr && is_valid_utf8(override_value)) {
    available = *override_value != '\0' && entry_exists(override_value);
  } else if (auto exe = executable_path(); exe.ok()) {
    if (auto dir = parent_directory(exe.value())) {
      available = entry_exists(join(*dir, engine_program_name(kind)));
    }
  }
  g_available[i].store(available ? 2 : 1, std::memory_order_release);
  return available;
}

}  // namespace tb
