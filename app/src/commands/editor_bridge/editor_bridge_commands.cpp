#include "commands/editor_bridge/editor_bridge_commands.h"

#include "ws_server/bridge_messages.h"

namespace tb {

Result<std::uint64_t, std::string> send_to_vscode(const BridgePublisher* sender,
                                                  const std::string& pattern,
                                                  const std::string& flags,
                                                  const std::optional<std::string>& file_uri,
                                                  const std::optional<Json>& range) {
  if (!sender) return Err{std::string("WebSocket server not running")};
  std::string message = regex_updated_message(pattern, flags, file_uri, range);
  const std::size_t listening = sender->subscriber_count();
  const std::size_t reached = sender->send(std::move(message));
  if (reached > 0) return static_cast<std::uint64_t>(reached);
  // Nobody took it. With nobody connected before either, that is the plain
  // "no editor" answer; otherwise the editors left between count and send.
  if (listening == 0) return std::uint64_t{0};
  return Err{"ws broadcast failed: channel closed: the " + std::to_string(listening) +
             " connected editor(s) left before the message was sent"};
}

bool vscode_connected(const BridgePublisher* sender) {
  return sender != nullptr && sender->subscriber_count() > 0;
}

}  // namespace tb
