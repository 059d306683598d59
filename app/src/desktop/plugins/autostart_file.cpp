#include "desktop/plugins/autostart_file.h"

#include <cstdlib>
#include <sstream>

#include "desktop/plugins/support.h"

namespace tb::desktop {

namespace fs = std::filesystem;

fs::path autostart_folder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') return fs::path(config) / "autostart";
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "/") / ".config" / "autostart";
}

std::optional<std::string> desktop_exec_quote(const std::string& program) {
  if (program.find_first_of("\n\r") != std::string::npos || program.find('\0') != std::string::npos)
    return std::nullopt;
  // Inside the quotes of an Exec argument ", `, $ and \ take a backslash; the
  // value as a whole is a desktop-entry string, which doubles backslashes
  // again, and a literal % is written %%.
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";  // \ then escaped for the string level
    if (c == '\\') {
      quoted += "\\\\\\\\";
      continue;
    }
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    quoted += c;
  }
  return quoted + "\"";
}

std::optional<std::string> desktop_entry(const std::string& name, const std::string& program,
                                         const std::string& extra_args, const std::string& extra_lines) {
  auto exec = desktop_exec_quote(program);
  if (!exec || name.find_first_of("\n\r") != std::string::npos) return std::nullopt;
  std::ostringstream out;
  out << "[Desktop Entry]\n"
      << "Type=Application\n"
      << "Version=1.0\n"
      << "Name=" << name << "\n"
      << "Exec=" << *exec << (extra_args.empty() ? "" : " " + extra_args) << "\n"
      << "Terminal=false\n"
      << extra_lines;
  return out.str();
}

std::optional<std::string> Autostart::enable() const {
  auto text = desktop_entry(app_name_, program_, "", "X-GNOME-Autostart-enabled=true\n");
  if (!text) return "the program path cannot be written into an autostart entry";
  return write_file_atomically(file_, *text, 0644);
}

std::optional<std::string> Autostart::disable() const {
  std::error_code ec;
  fs::remove(file_, ec);
  if (ec) return "cannot remove " + file_.string() + ": " + ec.message();
  return std::nullopt;
}

bool Autostart::is_enabled() const {
  auto text = read_file(file_);
  if (!text) return false;
  // An entry the user switched off in the session settings stays on disk
  // with one of these keys.
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

}  // namespace tb::desktop
