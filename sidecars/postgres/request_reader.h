// Reading one request line: a small strict JSON reader (depth limit 128) and
// the five request keys the engine program looks up.
#pragma once

#include <string>
#include <string_view>

#include "tavelbrook/json_value.h"

namespace tb::postgres {

// The same five keys, with the same defaults, as every engine program's.
using Request = sidecar::Request;

// Parses `line` as exactly one JSON value and takes the request keys from it.
// On failure returns false and sets `error` to the reader's message, which
// ends with " at line L column C".
bool read_request(std::string_view line, Request& out, std::string& error);

}  // namespace tb::postgres
