// The frame of the interpreter launchers: find an interpreter and an engine
// script at fixed places relative to the launcher's own folder, start the
// interpreter on the script with the launcher's standard streams, wait for
// it and end with its status.
//
// Exit statuses: 127 when the launcher itself fails, 1 when the interpreter
// was ended by a signal, the interpreter's own status otherwise.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tavelbrook/system_text.h"

namespace tb::launcher {

using sidecar::lossy_utf8;
using sidecar::os_error_text;

// Appends `piece` to `base` with one "/" between them; nothing is normalised,
// so ".." segments stay in the text.
std::string join(const std::string& base, const std::string& piece);
std::string join(std::string base, std::initializer_list<std::string> pieces);

// A regular file (links followed) with at least one execute bit.
bool is_executable_file(const std::string& path);
// A regular file (links followed).
bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);
bool exists(const std::string& path);

std::optional<std::string> first_executable_file(const std::vector<std::string>& candidates);
std::optional<std::string> first_regular_file(const std::vector<std::string>& candidates);

class Launcher {
 public:
  explicit Launcher(std::string program) : program_(std::move(program)) {}

  // The folder of the running executable, links resolved; ends the process
  // with the resolve message and status 127 when it cannot be had.
  std::string resolve_launcher_dir() const;

  // Writes "<program>: <text>" to standard error.
  void message(const std::string& text) const;
  // The message, then exit status 127.
  [[noreturn]] void fail(const std::string& text) const;

  // Starts `interpreter` with `arguments` (options, script, then the
  // launcher's own arguments), the environment plus `environment_additions`,
  // the standard streams inherited and SIGPIPE at its default; waits for it
  // and ends the process with the matching status.
  [[noreturn]] void run(const std::string& interpreter, const std::vector<std::string>& arguments,
                        const std::vector<std::pair<std::string, std::string>>& environment_additions) const;

 private:
  std::string program_;
};

// The launcher's own arguments after its program name, unchanged.
std::vector<std::string> own_arguments(int argc, char** argv);

}  // namespace tb::launcher
