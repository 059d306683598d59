// The guard on paths that the interface hands to the native side: every file
// that a command writes, and every folder it searches, lies in the user's
// home folder.
//
// The check works on path texts and resolves them through the file system;
// the commands that act on the approved path then reach it again without
// following any link (see beneath.h), so a link swapped in between the check
// and the use cannot lead them out of the home folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace tb {

// The canonical form of `path` (every link resolved, no "." or ".."), or the
// system's description of why it has none.
Result<std::string, std::string> canonical_path(const std::string& path);

// An absolute path without ".." components, with its empty and "."
// components dropped: it names the same entry as its canonical form, perhaps
// through links. nullopt for a relative path or one with "..".
std::optional<std::string> plain_absolute_path(std::string_view path);

// The components of `path` below `root` (both canonical), or nullopt when it
// does not lie below it. The comparison is by whole components, so /home/ann2
// does not lie below /home/ann; the root lies below itself (no components).
std::optional<std::vector<std::string>> components_below(std::string_view root,
                                                         std::string_view path);

std::string join_path(const std::string& dir, const std::string& name);

struct ApprovedPath {
  std::string root;                // the canonical home folder
  std::string path;                // the approved path
  std::vector<std::string> below;  // the approved path's components below the root
};

// The canonical home folder, resolved anew on every call.
Result<std::string, std::string> allowed_root();

// The approved path with the root it was checked against, or the message
// that explains the refusal.
Result<ApprovedPath, std::string> approve_user_path(std::string_view path, bool for_write);

// Write mode: the canonical parent joined with the last component, below the
// home folder, with no hidden component below it. Read mode: the canonical
// path, below the home folder. Otherwise the message for the interface.
Result<std::string, std::string> validate_user_path(std::string_view path, bool for_write);

}  // namespace tb
