// Byte-level helpers for the request path, tuned for long texts that are
// mostly ASCII: they look at eight bytes at a time where they can and give
// the same answers as the shared byte-by-byte helpers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tb::postgres {

// Same rules as tb::sidecar::is_valid_utf8: no overlong forms, surrogates or
// values past U+10FFFF.
bool valid_utf8(std::string_view s);

// Same output as tb::sidecar::append_json_quoted.
void append_quoted(std::string& out, std::string_view text);

// Length of the leading run of bytes that a JSON string holds as they are:
// no quote, no backslash, no control character.
std::size_t plain_run(const char* p, std::size_t n);

}  // namespace tb::postgres
