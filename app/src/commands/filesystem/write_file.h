// write_file_bytes and write_file_text: the interface saves a file it made
// itself (an exported diagram, a library export) at a path the user picked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tb {

// Writes `bytes` at `path` once the guard approves it for writing. Returns
// the failure's message (the guard's, or the system's), or nullopt.
std::optional<std::string> write_user_file(std::string_view path, std::string_view bytes);

}  // namespace tb
