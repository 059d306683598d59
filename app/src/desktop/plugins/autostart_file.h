// Start at login through the XDG autostart folder: a desktop entry in
// $XDG_CONFIG_HOME/autostart that the session starts at login.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tb::desktop {

// $XDG_CONFIG_HOME/autostart (else ~/.config/autostart).
std::filesystem::path autostart_folder();

// The Exec value for one program path, quoted as desktop entries require.
// nullopt for a path that cannot stand in a desktop entry (a line break).
std::optional<std::string> desktop_exec_quote(const std::string& program);

// The entry's text for `program`, named `name`, with `extra_args` appended
// after the program (already in Exec syntax, may be empty).
std::optional<std::string> desktop_entry(const std::string& name, const std::string& program,
                                         const std::string& extra_args, const std::string& extra_lines);

class Autostart {
 public:
  Autostart(std::filesystem::path folder, std::string file_name, std::string app_name, std::string program)
      : file_(std::move(folder) / std::move(file_name)), app_name_(std::move(app_name)),
        program_(std::move(program)) {}

  std::optional<std::string> enable() const;  // error text, or nullopt
  std::optional<std::string> disable() const;
  bool is_enabled() const;
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  std::string app_name_;
  std::string program_;
};

}  // namespace tb::desktop
