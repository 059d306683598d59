// The recursive folder walk of the file search.
//
// Depth first, each folder's entries right after the folder, in the order the
// file system lists them. Links are reported as links and never entered, and
// each folder is opened relative to its parent with O_NOFOLLOW, so the walk
// stays inside the tree it started in even while that tree changes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "commands/filesystem/unique_fd.h"

namespace tb {

enum class EntryKind { Directory, File, Link, Other };

struct WalkEntry {
  int dir_fd;                // the folder that lists the entry (AT_FDCWD for the start)
  const std::string& name;   // its name in that folder (the start's path for the start)
  const std::string& path;   // the start's path followed by the names below it
  std::size_t depth;         // 0 for the start folder
  EntryKind kind;
};

enum class WalkStep { Continue, Stop };

// Visits `start` (an open folder whose path is `start_path`) and everything
// below it down to `max_depth` levels. Entries that cannot be read are left
// out without a word.
void walk_tree(UniqueFd start, const std::string& start_path, std::size_t max_depth,
               const std::function<WalkStep(const WalkEntry&)>& visit);

}  // namespace tb
