/*
 * Saves bytes at a user-supplied path by having the guard approve it for writing, opening the
 * parent folder from the approved root and replacing the file there whole; the first failing step
 * ends the call with its message.
 */
#include "commands/filesystem/write_file.h"

#include <cerrno>

#include "commands/filesystem/beneath.h"
#include "commands/filesystem/guarded_path.h"
#include "commands/filesystem/system_text.h"
#include "commands/filesystem/whole_file.h"

namespace tb {

std::optional<std::string> write_user_file(std::string_view path, std::string_view bytes) {
  Result<ApprovedPath, std::string> approved = approve_user_path(path, true);
  if (!approved) return std::move(approved).error();
  const ApprovedPath& target = approved.value();
  // The home folder itself: its parent lies outside, and it is a folder.
  if (target.below.empty()) return os_error_text(EISDIR);

  // All but the last component form the folder: {"a", "b", "c.txt"} opens a/b and writes c.txt.
  // Both end() - 1 and back() rely on the emptiness check above.
  std::vector<std::string> folder(target.below.begin(), target.below.end() - 1);
  Result<UniqueFd, int> dir = open_dir_beneath(target.root, folder);
  if (!dir) return os_error_text(dir.error());
  return write_whole_file(dir.value().get(), target.below.back(), bytes);
}

}  // namespace tb
