// Texts for failures of the file system and for names that may not be UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tb {

// The system's description of an error number, then " (os error N)".
std::string os_error_text(int error_number);

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace tb
