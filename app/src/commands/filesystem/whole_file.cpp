#include "commands/filesystem/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "commands/filesystem/system_text.h"
#include "commands/filesystem/unique_fd.h"

namespace tb {
namespace {

// A name of its own in the target's folder, so the rename stays within one
// file system. Hidden, so that a file left by a crash does not stand out.
std::string temporary_name() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = ".tavelbrook-";
  for (int k = 0; k < 12; ++k) name += kDigits[random() % 36];
  return name + ".tmp";
}

std::optional<std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error_text(errno);
    }
    if (n == 0) return std::string("failed to write whole buffer");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> write_whole_file(int dir_fd, const std::string& name,
                                            std::string_view bytes) {
  if (name.find('\0') != std::string::npos)
    return std::string("file name contained an unexpected NUL byte");

  std::optional<mode_t> keep_mode;
  struct stat st;
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return std::string(kSymlinkTargetMessage);
    if (S_ISDIR(st.st_mode)) return os_error_text(EISDIR);
    if (S_ISREG(st.st_mode)) keep_mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return os_error_text(errno);
  }

  std::string temp;
  UniqueFd file;
  for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
    temp = temporary_name();
    file.reset(::openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666));
    if (!file.valid() && errno != EEXIST) return os_error_text(errno);
  }
  if (!file.valid()) return os_error_text(EEXIST);

  auto fail = [&](std::string message) -> std::optional<std::string> {
    file.reset();
    ::unlinkat(dir_fd, temp.c_str(), 0);
    return message;
  };

  if (keep_mode && ::fchmod(file.get(), *keep_mode) != 0) return fail(os_error_text(errno));
  if (std::optional<std::string> err = write_all(file.get(), bytes)) return fail(*err);
  if (::fsync(file.get()) != 0) return fail(os_error_text(errno));
  if (::close(file.release()) != 0) return fail(os_error_text(errno));
  // rename never follows a link at the target name: a link placed there since
  // the check above is replaced, never written through.
  if (::renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0) return fail(os_error_text(errno));
  // The new name reaches the disk with the folder; a folder that cannot be
  // synced (opened without read access) still holds the whole file.
  ::fsync(dir_fd);
  return std::nullopt;
}

}  // namespace tb
