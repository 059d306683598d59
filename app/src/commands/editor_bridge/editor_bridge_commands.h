// The interface's two commands for the editor bridge. Neither touches a
// socket: they publish on, or count the readers of, the bridge's broadcast
// channel, whose bridge thread does the sending.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/result.h"
#include "ws_server/bridge_channel.h"

namespace tb {

// Hands the current pattern to every connected editor; the value is the
// number of editors it was queued for (0 when none is connected). `sender` is
// the process-wide slot's content, null before start-up has filled it.
Result<std::uint64_t, std::string> send_to_vscode(const BridgePublisher* sender,
                                                  const std::string& pattern,
                                                  const std::string& flags,
                                                  const std::optional<std::string>& file_uri,
                                                  const std::optional<Json>& range);

// Whether at least one editor is connected (counted from its accept).
bool vscode_connected(const BridgePublisher* sender);

}  // namespace tb
