// The standard base64 alphabet (RFC 4648) with its trailing "=" padding, as
// the page's btoa writes it. Decoding is strict: the padding must be there,
// and the unused bits of the last symbol must be zero, so one audio file has
// exactly one text form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace tb {

// The decoded bytes, or a description of the first fault, such as
// "invalid symbol 0x20 at offset 5".
Result<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

}  // namespace tb
