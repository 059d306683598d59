// The saved placement of the program's windows: ".window-state.json" in the
// data folder, one entry per window label:
//   {"main": {"width": 1200, "height": 800, "x": 40, "y": 30, "maximized": false}}
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/json.h"

namespace tb::desktop {

inline constexpr const char* kWindowStateFile = ".window-state.json";

struct WindowState {
  int width = 0;
  int height = 0;
  std::optional<int> x, y;  // absent where the window system places windows itself
  bool maximized = false;

  Json to_json() const;
  // nullopt for anything but an object with a sane positive size.
  static std::optional<WindowState> from_json(const Json& value);
  friend bool operator==(const WindowState&, const WindowState&) = default;
};

// The saved state of `label`, or nullopt when none (or the file is unreadable).
std::optional<WindowState> load_window_state(const std::filesystem::path& folder, const std::string& label);

// Replaces the entry of `label`, keeping the others; an error text on failure.
std::optional<std::string> save_window_state(const std::filesystem::path& folder, const std::string& label,
                                             const WindowState& state);

}  // namespace tb::desktop
