// Writing a file whole or not at all.
//
// The bytes go to a new file beside the target, reach the disk, and only then
// take the target's name in one rename: a failure at any point leaves the old
// file (or no file) in place, never a truncated one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tb {

// Writes `bytes` as the file `name` in the folder `dir_fd`. A link at `name`
// is refused, not followed; an existing file keeps its permission bits, a new
// one gets read and write for all as reduced by the file-creation mask.
// Returns the failure's message, or nullopt.
std::optional<std::string> write_whole_file(int dir_fd, const std::string& name,
                                            std::string_view bytes);

inline constexpr const char* kSymlinkTargetMessage =
    "Target is a symlink \u2014 refusing to write through it";

}  // namespace tb
