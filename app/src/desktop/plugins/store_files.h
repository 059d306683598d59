// The key-value store files kept in the program's data folder (the page's
// settings mirror "settings.json" among them). Each file is one JSON object,
// loaded on first use, changed in memory and written whole on save.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/json.h"
#include "main/dispatcher.h"

namespace tb::desktop {

class StoreFiles {
 public:
  explicit StoreFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // A plain file name: no folder part, no "..", no leading dot (the folder's
  // own dot-files are not the page's), at most 255 bytes.
  static bool valid_name(const std::string& name);

  // load, get, set, has, delete, clear, reset, keys, values, entries, length,
  // reload, save; arguments {file, key?, value?}. Thread-safe.
  Reply handle(const std::string& command, const Json& args);

  // Writes every file with unsaved changes (when the window closes).
  void save_all();

 private:
  struct File {
    Json entries = Json::object();
    bool dirty = false;
  };
  File& open_locked(const std::string& name);
  void read_locked(const std::string& name, File& file);
  Reply save_locked(const std::string& name, File& file);

  std::filesystem::path folder_;
  std::mutex mutex_;
  std::map<std::string, File> files_;
};

// The look the page last showed, "light" or "dark", as its settings mirror in
// `folder` holds it; nothing when the page follows the desktop's look or the
// mirror has none. Read before the page has painted, so that the window
// opens in that look instead of turning dark seconds later.
std::optional<std::string> stored_look(const std::filesystem::path& folder);

}  // namespace tb::desktop
