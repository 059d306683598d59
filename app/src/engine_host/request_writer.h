// One request line of the engine line protocol, as text.
#pragma once

#include <string>

#include "engine_host/engine_host.h"

namespace tb {

// Compact JSON with the keys op, pattern, flags, text, then replacement and
// flavor when present. No line feed at the end.
std::string write_sidecar_request(const SidecarRequest& request);

}  // namespace tb
