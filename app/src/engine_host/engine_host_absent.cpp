// Until the engine process host is built, no engine program is available:
// every flavour takes its in-process fallback.
#include "engine_host/engine_host.h"

namespace tb {

bool sidecar_available(EngineFlavor) { return false; }

TestOutcome sidecar_test(EngineFlavor kind, const SidecarRequest&) {
  return Err{regex_error_sidecar(std::string(engine_label(kind)),
                                 "engine programs are not available in this build yet")};
}

ReplaceOutcome sidecar_replace(EngineFlavor kind, const SidecarRequest&) {
  return Err{regex_error_sidecar(std::string(engine_label(kind)),
                                 "engine programs are not available in this build yet")};
}

}  // namespace tb
