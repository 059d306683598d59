// One request and its reply over a kind's engine program.
#pragma once

#include <string>

#include "commands/regex/regex_error.h"
#include "core/result.h"
#include "engine_host/decode.h"
#include "engine_host/engine_host.h"
#include "engine_host/process.h"

namespace tb {

// Starts the kind's program if its slot is empty, writes one request line,
// waits for one reply line and decodes it. Any transport failure is a
// Sidecar error and leaves the slot empty; an "error" reply is a response
// and leaves the process running.
Result<SidecarResponse, RegexError> sidecar_call(SidecarProcess& process,
                                                 const SidecarRequest& request);

// context + ": " + detail, then the stderr tail when it holds any line.
RegexError sidecar_error_with_tail(const std::string& label, const std::string& context,
                                   const std::string& detail, const StderrTail& tail);

}  // namespace tb
