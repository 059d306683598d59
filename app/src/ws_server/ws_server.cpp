#include "ws_server/ws_server.h"

#include <cstdio>

namespace tb {

// This build carries no editor bridge: say so once and leave the program to
// run without it, exactly as when the port cannot be bound.
void run_ws_server(BridgePublisher, std::uint16_t port) {
  std::fprintf(stderr, "WS server: the editor bridge is not part of this build; port %u is not served\n",
               static_cast<unsigned>(port));
}

}  // namespace tb
