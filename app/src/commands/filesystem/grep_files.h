// grep_files: the lines of the text files below a folder of the home folder
// that the current pattern matches, found with the in-process backtracking
// engine whatever the flavour.
//
// Fixed bounds keep one call small: at most 200 results, 500 files read,
// 50,000,000 bytes read, files of at most 1,000,000 bytes, 10 levels deep.
// Reaching a bound is not a failure; the results so far are the answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/regex/regex_error.h"
#include "core/json.h"
#include "core/result.h"

namespace tb {

struct GrepResult {
  std::string file;     // the approved folder's canonical path and the path below it
  std::uint64_t line;   // counting from 1
  std::string content;  // the line without its line end, cut after 500 bytes
};

Json to_json(const GrepResult& result);
Json to_json(const std::vector<GrepResult>& results);

Result<std::vector<GrepResult>, RegexError> grep_files(const std::string& directory,
                                                       const std::string& pattern,
                                                       const std::string& flags);

// A line of 501 bytes or more: the text before the last character that begins
// at offset 500 or earlier, then "...". Shorter lines are kept whole.
std::string cut_long_line(std::string_view line);

}  // namespace tb
