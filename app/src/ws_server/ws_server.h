// The editor bridge: a loopback WebSocket server for the editor extension,
// run on its own thread for the whole life of the program.
//
// One single-threaded Asio io_context serves the listener and every
// connection; a connection's test request runs the test core on that thread.
// Each connection holds one subscription of the broadcast channel from its
// accept to its end, so the channel's reader count is the number of editors.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ws_server/bridge_channel.h"

namespace tb {

constexpr std::uint16_t kEditorBridgePort = 9274;

// Serves editors on 127.0.0.1:`port` until the process ends. When it cannot
// bind it writes one line on standard error and returns; nothing else in the
// program depends on it.
void run_ws_server(BridgePublisher sender, std::uint16_t port);

// The pause after the given number of accept failures in a row: 200 ms
// doubling up to 3,200 ms, so a listener out of file handles neither spins
// nor stalls for long once handles are free again.
unsigned accept_backoff_ms(std::uint32_t failures);

// Receives each diagnostic line (without its line end).
using BridgeLog = std::function<void(const std::string&)>;

// The server behind run_ws_server, for callers that pick the port, read the
// diagnostics or stop it again (tests). Not thread-safe except for stop().
class EditorBridgeServer {
 public:
  // `log` defaults to standard error.
  EditorBridgeServer(BridgePublisher sender, std::uint16_t port, BridgeLog log = {});
  ~EditorBridgeServer();
  EditorBridgeServer(const EditorBridgeServer&) = delete;
  EditorBridgeServer& operator=(const EditorBridgeServer&) = delete;

  // Listens on 127.0.0.1 at the port (0: any free one). On failure writes the
  // one diagnostic line and returns false.
  bool bind();
  // The port listened on, once bound.
  std::uint16_t port() const;
  // Accepts and serves editors until stop(); returns at once when not bound.
  void run();
  // From any thread: makes run() return and drops every connection with it.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tb
