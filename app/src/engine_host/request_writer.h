// One request line of the engine line protocol, as text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine_host/engine_host.h"

namespace tb {

// Takes the next piece of a request line; returns why it could not, which
// ends the writing. `lasting` says the piece lies inside the request itself
// (a long run of one of its texts), so its bytes stay as they are for as long
// as the request does; any other piece is gone once the call returns.
using RequestSink = std::function<std::optional<std::string>(std::string_view piece, bool lasting)>;

// Compact JSON with the keys op, pattern, flags, text, then replacement and
// flavor when present. No line feed at the end.
std::string write_sidecar_request(const SidecarRequest& request);

// The same line handed to `sink` piece by piece, front to back, as it is
// made: the engine can take in the start of a large text while the rest is
// still being escaped, and the line is never held whole. The first failure of
// the sink is returned and nothing more is handed to it.
std::optional<std::string> write_sidecar_request(const SidecarRequest& request,
                                                 const RequestSink& sink);

}  // namespace tb
