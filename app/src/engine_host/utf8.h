// UTF-8 checks the host needs on what engine programs write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tb {

bool is_valid_utf8(std::string_view text);

// Appends code point `cp` (not a surrogate) in UTF-8.
void append_utf8(std::string& out, std::uint32_t cp);

// `text` without its trailing Unicode white space (line feeds included).
std::string_view trim_end_unicode_space(std::string_view text);

}  // namespace tb
