// update_spotlight_index: the pattern library mirrored as one small text file
// per pattern in "Documents/TavelBrook Patterns" under the home folder, for
// the desktop's file search to index. Every call rebuilds the folder with
// exactly the records given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace tb {

// Returns the failure's message, or nullopt.
std::optional<std::string> update_spotlight_index(const std::vector<Json>& patterns);

// The file name stem of a record: its `id` when that is a string, else
// "unknown"; nullopt when the stem is not 1 to 128 of A-Z a-z 0-9 - _ (and
// so could not name a file of this folder).
std::optional<std::string> index_file_stem(const Json& record);

// "TavelBrook Pattern: NAME\nRegex: PATTERN\nTags: A, B\n".
std::string index_file_text(const Json& record);

}  // namespace tb
