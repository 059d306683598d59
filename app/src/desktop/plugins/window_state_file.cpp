/*
 * Stores window placements as entries of one JSON object, keyed by window label. Loading treats an
 * entry it cannot use as absent, while saving reads the whole object, replaces one entry and
 * writes everything back, so other windows keep theirs. Ranges are checked on reading, not on
 * writing.
 */
#include "desktop/plugins/window_state_file.h"

#include "desktop/plugins/support.h"

namespace tb::desktop {

namespace {

// Larger than any screen yet small enough that a corrupted file cannot ask
// the window system for an absurd window.
constexpr int kMaxExtent = 32768;

// A missing, malformed or non-object file reads as an empty object: loading then finds no entry,
// and saving starts afresh.
Json read_all(const std::filesystem::path& folder) {
  auto text = read_file(folder / kWindowStateFile);
  if (!text) return Json::object();
  Json parsed = Json::parse(*text, nullptr, false);
  return parsed.is_object() ? parsed : Json::object();
}

std::optional<int> bounded(const Json& obj, const char* key, int lo, int hi) {
  auto it = obj.find(key);
  // Only JSON integers count; 800.0 is refused just as a missing key is.
  if (it == obj.end() || !it->is_number_integer()) return std::nullopt;
  // Compared before narrowing, so 4294967297 is refused instead of wrapping to 1 in a 32-bit int.
  long long v = it->get<long long>();
  if (v < lo || v > hi) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

Json WindowState::to_json() const {
  Json j = Json::object();
  j["width"] = width;
  j["height"] = height;
  if (x && y) {
    j["x"] = *x;
    j["y"] = *y;
  }
  j["maximized"] = maximized;
  return j;
}

std::optional<WindowState> WindowState::from_json(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto w = bounded(value, "width", 1, kMaxExtent);
  auto h = bounded(value, "height", 1, kMaxExtent);
  if (!w || !h) return std::nullopt;
  WindowState s;
  s.width = *w;
  s.height = *h;
  // Negative values are accepted, since a window may start left of or above the origin.
  s.x = bounded(value, "x", -kMaxExtent, kMaxExtent);
  s.y = bounded(value, "y", -kMaxExtent, kMaxExtent);
  // A position is kept only as a pair; one bad coordinate drops both but leaves the size usable.
  if (!s.x || !s.y) s.x = s.y = std::nullopt;
  auto m = value.find("maximized");
  s.maximized = m != value.end() && m->is_boolean() && m->get<bool>();
  return s;
}

std::optional<WindowState> load_window_state(const std::filesystem::path& folder, const std::string& label) {
  Json all = read_all(folder);
  auto it = all.find(label);
  if (it == all.end()) return std::nullopt;
  return WindowState::from_json(*it);
}

std::optional<std::string> save_window_state(const std::filesystem::path& folder, const std::string& label,
                                             const WindowState& state) {
  Json all = read_all(folder);
  all[label] = state.to_json();
  return write_file_atomically(folder / kWindowStateFile, all.dump(2) + "\n");
}

}  // namespace tb::desktop
