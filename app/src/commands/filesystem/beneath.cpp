#include "commands/filesystem/beneath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace tb {
namespace {

constexpr int kDirFlags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Reading lets the caller list and sync the folder; a folder that may be
// passed through but not read still serves as the base of *at calls.
int open_dir_at(int at, const char* name) {
  int fd = ::openat(at, name, O_RDONLY | kDirFlags);
  if (fd < 0 && errno == EACCES) fd = ::openat(at, name, O_PATH | kDirFlags);
  return fd;
}

}  // namespace

Result<UniqueFd, int> open_dir_beneath(const std::string& root,
                                       const std::vector<std::string>& below) {
  UniqueFd dir(open_dir_at(AT_FDCWD, root.c_str()));
  if (!dir.valid()) return Err(errno);
  for (const std::string& name : below) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
      return Err(EINVAL);
    }
    UniqueFd next(open_dir_at(dir.get(), name.c_str()));
    if (!next.valid()) return Err(errno);
    dir = std::move(next);
  }
  return dir;
}

void remove_tree_at(int dir_fd, const std::string& name) {
  struct stat st;
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlinkat(dir_fd, name.c_str(), 0);
    return;
  }
  const int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | kDirFlags);
  if (fd >= 0) {
    if (DIR* d = ::fdopendir(fd)) {
      // Names first, removal after: the listing is not disturbed by the
      // removals it drives.
      std::vector<std::string> names;
      while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      for (const std::string& n : names) remove_tree_at(::dirfd(d), n);
      ::closedir(d);
    } else {
      ::close(fd);
    }
  }
  ::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR);
}

}  // namespace tb
