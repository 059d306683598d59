// Reaching a folder below the home folder without following links.
//
// A guarded path is checked as text; between that check and the moment a
// command opens it, any folder on the way could be replaced by a link to
// somewhere else. Commands therefore open the canonical root and then each
// component below it with O_NOFOLLOW: a canonical path holds no links, so
// this reaches the checked folder or fails.
#pragma once

#include <string>
#include <vector>

#include "commands/filesystem/unique_fd.h"
#include "core/result.h"

namespace tb {

// The folder `root`/`below...`, opened for reading (or, where reading is not
// permitted, as a bare handle for *at calls). Failure: the errno.
Result<UniqueFd, int> open_dir_beneath(const std::string& root,
                                       const std::vector<std::string>& below);

// Deletes `name` in `dir_fd` with everything below it, never following a
// link (a link is removed, not what it points to). Failures are ignored:
// whatever could not be removed stays.
void remove_tree_at(int dir_fd, const std::string& name);

}  // namespace tb
