// The texts that cross an editor connection, apart from the sockets.
//
// The bridge's own messages are compact JSON with the keys of every object in
// byte order, which is what the editor extension compares against; texts from
// clients that are not test requests are relayed exactly as they came.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace tb {

// The greeting every editor gets first, with the application's version.
std::string bridge_status_message();
std::string bridge_lagged_message(std::uint64_t dropped);

// The message that carries the current pattern to the editors.
std::string regex_updated_message(const std::string& pattern, const std::string& flags,
                                  const std::optional<std::string>& file_uri,
                                  const std::optional<Json>& range);

// One text an editor sent. A test request (or an unreadable text that names
// one) gives the reply for that editor alone; any other text gives nullopt and
// is to be relayed to every editor. `log` receives diagnostic lines.
std::optional<std::string> reply_to_editor_text(std::string_view text,
                                                const std::function<void(const std::string&)>& log);

// Why `bytes` is not UTF-8 ("invalid utf-8 sequence of 1 bytes from index 0"),
// or nullopt when it is.
std::optional<std::string> utf8_error(std::string_view bytes);

// Whether a WebSocket handshake with this Origin header may open a
// connection. Editors' extension hosts send none; a browser always does, so
// only the editor's own web views and this program's pages are let in.
bool editor_origin_allowed(std::optional<std::string_view> origin);

}  // namespace tb
