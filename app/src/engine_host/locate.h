// Where an engine program lives, and whether it is there at all.
//
// Engine programs sit beside the desktop program's executable, named
// "tavelbrook-" + label + "-engine". Availability is decided once per kind
// and run; location is looked up afresh at every start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engines/engine_flavor.h"

namespace tb {

// "tavelbrook-go-engine" and so on, for kinds 0 to 16.
std::string engine_program_name(EngineFlavor kind);
// "TAVELBROOK_GO_BIN" and so on.
std::string engine_override_variable(EngineFlavor kind);
// The start arguments of the kind's program (one for Java, none otherwise).
std::vector<std::string> engine_start_arguments(EngineFlavor kind);

// The full path of the kind's program beside the running executable, or the
// not-found text. Falls back to PATH only when the executable's own path is
// unavailable.
Result<std::string, std::string> locate_binary(EngineFlavor kind);

// The first directory of a PATH-style list that holds `program`. Empty and
// relative entries are skipped: they would resolve against whatever the
// working directory happens to be.
Result<std::string, std::string> find_in_path_list(std::string_view path_list,
                                                   const std::string& program);

}  // namespace tb
