/*
 * Walks a folder tree depth first with an explicit stack of open directory streams, one for each
 * folder on the current path. walk_tree hands an entry to the visitor before opening it, so a
 * folder is seen ahead of its contents and Stop ends the walk at once. Folders are opened only
 * above max_depth, so at most max_depth streams are open together.
 */
#include "commands/filesystem/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "commands/filesystem/guarded_path.h"

namespace tb {
namespace {

struct Frame {
  DIR* dir;
  std::string path;
  std::size_t depth;
};

EntryKind kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

// Some file systems list entries without a type (DT_UNKNOWN); only those cost an fstatat, which
// describes a link itself, not its target.
std::optional<EntryKind> kind_of(int dir_fd, const dirent& e) {
  switch (e.d_type) {
    case DT_DIR: return EntryKind::Directory;
    case DT_REG: return EntryKind::File;
    case DT_LNK: return EntryKind::Link;
    case DT_UNKNOWN: break;
    default: return EntryKind::Other;
  }
  struct stat st;
  if (::fstatat(dir_fd, e.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return kind_of(st.st_mode);
}

DIR* open_listing(int at, const char* name) {
  const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* d = ::fdopendir(fd);
  // On success the stream owns the descriptor and closedir closes it; on failure it is still ours
  // to close.
  if (!d) ::close(fd);
  return d;
}

}  // namespace

void walk_tree(UniqueFd start, const std::string& start_path, std::size_t max_depth,
               const std::function<WalkStep(const WalkEntry&)>& visit) {
  if (visit(WalkEntry{AT_FDCWD, start_path, start_path, 0, EntryKind::Directory}) ==
      WalkStep::Stop) {
    return;
  }
  if (max_depth == 0) return;

  std::vector<Frame> stack;
  // Opening "." gives the stream a descriptor of its own, so `start` can be closed before the
  // loop.
  if (DIR* d = open_listing(start.get(), ".")) stack.push_back(Frame{d, start_path, 0});
  start.reset();

  while (!stack.empty()) {
    DIR* dir = stack.back().dir;
    const dirent* e = ::readdir(dir);
    if (!e) {
      // The end of the listing, or a folder that failed part way: done with it.
      ::closedir(dir);
      stack.pop_back();
      continue;
    }
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::optional<EntryKind> kind = kind_of(::dirfd(dir), *e);
    if (!kind) continue;  // vanished since it was listed
    const std::string path = join_path(stack.back().path, name);
    const std::size_t depth = stack.back().depth + 1;
    if (visit(WalkEntry{::dirfd(dir), name, path, depth, *kind}) == WalkStep::Stop) break;
    // With max_depth 1 the start's entries are visited at depth 1, but no folder among them is
    // opened.
    if (*kind == EntryKind::Directory && depth < max_depth) {
      if (DIR* sub = open_listing(::dirfd(dir), name.c_str())) {
        stack.push_back(Frame{sub, path, depth});
      }
    }
  }
  // Frames remain here only after Stop; a finished walk has closed each one as it was popped.
  for (Frame& f : stack) ::closedir(f.dir);
}

}  // namespace tb
