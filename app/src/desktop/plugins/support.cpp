/*
 * Helpers for the plug-ins that keep no state between calls, so they can be used from several
 * threads. The file functions report failure through their return value, and the argument readers
 * turn a missing or wrongly typed value into nullopt, leaving it to the caller to refuse the call
 * or use a default. The rest start detached work, write log lines and look up the main window's
 * scope.
 */
#include "desktop/plugins/support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace tb::desktop {

namespace fs = std::filesystem;

std::optional<std::string> write_file_atomically(const fs::path& target, const std::string& contents,
                                                 unsigned mode) {
  std::error_code ec;
  // A bare name such as "a.json" has an empty parent, which cannot be created or opened as a
  // folder.
  fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  fs::create_directories(dir, ec);
  if (ec) return "cannot create " + dir.string() + ": " + ec.message();
  // mkstemp fills in the six X in place, so from then on tmpl holds the real name, such as
  // ".a.json.tmp-" plus six characters.
  std::string tmpl = (dir / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return "cannot create a file in " + dir.string() + ": " + std::strerror(errno);
  auto give_up = [&](const std::string& what) {
    // The text is built first because close and unlink may change errno.
    std::string err = what + " " + tmpl + ": " + std::strerror(errno);
    close(fd);
    unlink(tmpl.c_str());
    return err;
  };
  if (fchmod(fd, mode) != 0) return give_up("cannot set the mode of");
  const char* p = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return give_up("cannot write");
    }
    // A write may take only part: if 4 of 10 bytes go out, the next round sends the remaining 6.
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Must come before the rename, or a crash could leave the target's name on incomplete contents.
  if (fsync(fd) != 0) return give_up("cannot flush");
  if (close(fd) != 0) {
    // give_up would close the descriptor a second time, so this path cleans up by itself.
    unlink(tmpl.c_str());
    return "cannot close " + tmpl + ": " + std::strerror(errno);
  }
  if (rename(tmpl.c_str(), target.c_str()) != 0) {
    std::string err = "cannot replace " + target.string() + ": " + std::strerror(errno);
    unlink(tmpl.c_str());
    return err;
  }
  // Make the rename itself durable.
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  // Errors are ignored here, as the target has already been replaced.
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return std::nullopt;
}

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  // An empty file sets the fail bit on out, not on in, so it yields an empty text and not nullopt.
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

std::optional<std::string> string_arg(const Json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<bool> bool_arg(const Json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<long long> int_arg(const Json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  // No conversion takes place: 5 is accepted, 5.0 and "5" are not.
  if (it == args.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<long long>();
}

// Nothing joins the thread, so work must own or outlive-proof what it captures, and an exception
// escaping it ends the program.
void run_on_own_thread(std::function<void()> work) { std::thread(std::move(work)).detach(); }

void log_line(const char* group, const std::string& message) {
  std::fprintf(stderr, "tavelbrook [%s]: %s\n", group, message.c_str());
}

std::vector<ScopeEntry> granted_scope(const PluginHost& host, const char* group, const char* command) {
  const auto& config = host.configuration();
  auto grant = find_grant(config, config.window.label, group, command);
  // An empty list can mean no grant or a grant without scope entries.
  return grant ? grant->scope : std::vector<ScopeEntry>{};
}

}  // namespace tb::desktop
