#include "tavelbrook/launcher.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fcntl.h>

#include "tavelbrook/exec_report.h"
#include "tavelbrook/line_protocol.h"

namespace tb::launcher {

std::string join(const std::string& base, const std::string& piece) {
  if (base.empty() || base.back() == '/') return base + piece;
  return base + "/" + piece;
}

std::string join(std::string base, std::initializer_list<std::string> pieces) {
  for (const std::string& p : pieces) base = join(base, p);
  return base;
}

namespace {

bool stat_follow(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

}  // namespace

bool is_executable_file(const std::string& path) {
  struct stat st;
  return stat_follow(path, st) && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return stat_follow(path, st) && S_ISREG(st.st_mode);
}

bool is_directory(const std::string& path) {
  struct stat st;
  return stat_follow(path, st) && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st;
  return stat_follow(path, st);
}

std::optional<std::string> first_executable_file(const std::vector<std::string>& candidates) {
  for (const std::string& c : candidates)
    if (is_executable_file(c)) return c;
  return std::nullopt;
}

std::optional<std::string> first_regular_file(const std::vector<std::string>& candidates) {
  for (const std::string& c : candidates)
    if (is_regular_file(c)) return c;
  return std::nullopt;
}

void Launcher::message(const std::string& text) const {
  sidecar::diagnostic(program_, lossy_utf8(text));
}

void Launcher::fail(const std::string& text) const {
  message(text);
  std::exit(127);
}

std::string Launcher::resolve_launcher_dir() const {
  // /proc/self/exe is the running executable's own path.
  std::string path;
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) fail("cannot resolve launcher path: " + os_error_text(errno));
    if (static_cast<std::size_t>(n) < buf.size()) {
      path.assign(buf.data(), static_cast<std::size_t>(n));
      break;
    }
    buf.resize(buf.size() * 2);
  }
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    path = resolved;
    std::free(resolved);
  }
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || path == "/") fail("cannot resolve launcher path: no parent dir");
  return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void Launcher::run(const std::string& interpreter, const std::vector<std::string>& arguments,
                                const std::vector<std::pair<std::string, std::string>>& environment_additions) const {
  // The interpreter lives across requests and allocates and frees blocks of
  // megabytes for each one (the line, the decoded text, the parsed string).
  // glibc hands such blocks back to the system when they are freed, and the
  // next request pays a page fault per page to touch new ones: that cost
  // three times the interpreter's own work on a 1 MB request. Blocks under
  // 32 MB stay in the heap, and up to 64 MB of free heap is kept for the next
  // request; a value the user or the launcher already set is left alone.
  std::vector<std::pair<std::string, std::string>> additions;
  for (const auto& [name, value] : {std::pair<const char*, const char*>{"MALLOC_MMAP_THRESHOLD_", "33554432"},
                                    {"MALLOC_TRIM_THRESHOLD_", "67108864"}}) {
    const bool given = std::any_of(environment_additions.begin(), environment_additions.end(),
                                   [&](const auto& added) { return added.first == name; });
    if (!given && std::getenv(name) == nullptr) additions.emplace_back(name, value);
  }
  additions.insert(additions.end(), environment_additions.begin(), environment_additions.end());
  std::vector<std::string> env = sidecar::environment_with(additions);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(interpreter.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The child reports a failed exec through a close-on-exec pipe.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) fail("spawn " + interpreter + ": " + os_error_text(errno));
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) fail("spawn " + interpreter + ": " + os_error_text(errno));
  if (pid == 0) {
    ::close(report[0]);
    // The host kills a launcher that stops answering; the interpreter must
    // not outlive it, or a runaway pattern would keep a core busy for ever.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(interpreter.c_str(), argv.data(), envp.data());
    sidecar::write_exec_report(report[1], errno);
    ::_exit(127);
  }
  ::close(report[1]);
  const std::optional<int> exec_error = sidecar::read_exec_report(report[0]);

  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (exec_error) fail("spawn " + interpreter + ": " + os_error_text(*exec_error));
  if (waited < 0) fail("spawn " + interpreter + ": " + os_error_text(errno));
  if (WIFEXITED(status)) std::exit(WEXITSTATUS(status));
  std::exit(1);
}

std::vector<std::string> own_arguments(int argc, char** argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
  return out;
}

}  // namespace tb::launcher
