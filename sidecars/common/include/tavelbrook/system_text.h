// Texts of system failures and of bytes that may not be UTF-8, and the
// environment handed to a child: shared by the launchers and the script
// runners.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tb::sidecar {

// The system's message for an error number, then " (os error N)".
std::string os_error_text(int error_number);

// Length of the valid UTF-8 sequence at `i`, or 0 when there is none; then
// `bad_len` is the length of the invalid part, or 0 when the input ends
// inside a sequence.
std::size_t utf8_sequence_at(std::string_view s, std::size_t i, std::size_t& bad_len);

// Appends the UTF-8 form of the code point `cp` (at most U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

// `text` without Unicode White_Space at either end (valid UTF-8 expected).
std::string_view trim_white_space(std::string_view text);

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string lossy_utf8(const std::string& bytes);

// This process's environment with `additions` set (replacing a variable of
// the same name), as NAME=VALUE entries.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& additions);

}  // namespace tb::sidecar
