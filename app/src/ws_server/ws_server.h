// The editor bridge: a loopback WebSocket server for the editor extension,
// run on its own thread for the whole life of the program.
#pragma once

#include <cstdint>

#include "ws_server/bridge_channel.h"

namespace tb {

constexpr std::uint16_t kEditorBridgePort = 9274;

// Serves editors on 127.0.0.1:`port` until the process ends. When it cannot
// serve it writes one line on standard error and returns; nothing else in the
// program depends on it.
void run_ws_server(BridgePublisher sender, std::uint16_t port);

}  // namespace tb
