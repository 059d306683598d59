// Small pieces every plug-in uses: whole-file writes, typed argument reads,
// reply shorthands and the one-line log.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/json.h"
#include "desktop/plugins/plugin.h"
#include "main/dispatcher.h"

namespace tb::desktop {

// Writes `contents` whole or not at all: a temporary file in the same folder,
// flushed to disk, then renamed over the target. Creates the folder. Returns
// an error text, or nullopt on success.
std::optional<std::string> write_file_atomically(const std::filesystem::path& target,
                                                 const std::string& contents, unsigned mode = 0600);

// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

inline Reply ok(Json value = nullptr) { return Reply{true, std::move(value)}; }
inline Reply fail(const std::string& message) { return Reply{false, Json(message)}; }

// Argument reads: a missing key gives nullopt; a key of the wrong type too.
std::optional<std::string> string_arg(const Json& args, const char* key);
std::optional<bool> bool_arg(const Json& args, const char* key);
std::optional<long long> int_arg(const Json& args, const char* key);

// The scope granted to the main window for group.command (empty when none).
// Looked up when a call runs, never when a plug-in is made: the plug-ins
// exist before the configuration is built.
std::vector<ScopeEntry> granted_scope(const PluginHost& host, const char* group, const char* command);

// Runs a plug-in call that waits on a network peer on a thread of its own.
// The bridge's workers also carry the program's own commands; a stalled
// server must never hold one of them. The work must end in bounded time.
void run_on_own_thread(std::function<void()> work);

// One line on standard error, prefixed with the plug-in group.
void log_line(const char* group, const std::string& message);

}  // namespace tb::desktop
