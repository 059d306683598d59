/*
 * Answers the page's store commands from JSON objects held in memory, one per file name. A call
 * has its file name checked, takes the lock, finds or loads the entry and then works on the copy
 * in memory; the disk changes only on a save or when a broken file is set aside. The dirty flag
 * links the two sides: changes set it, and a successful write or a fresh read clears it. The
 * helpers ending in _locked expect the caller to hold the mutex. The look lookup stands apart and
 * reads the disk directly.
 */
#include "desktop/plugins/store_files.h"

#include "desktop/plugins/support.h"

namespace tb::desktop {

// The name is joined to the folder as it is, so anything that could lead elsewhere is refused. The
// test for ".." is broad: "a..b" fails too. A NUL is refused because C file calls would end the
// path there.
bool StoreFiles::valid_name(const std::string& name) {
  if (name.empty() || name.size() > 255 || name[0] == '.') return false;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  if (name.find('\0') != std::string::npos || name.find("..") != std::string::npos) return false;
  return true;
}

namespace {

// A store file's entries; nothing when the file is not there, and a
// discarded value when it is not a JSON object.
std::optional<Json> read_entries(const std::filesystem::path& path) {
  auto text = read_file(path);
  if (!text) return std::nullopt;
  // With exceptions off, broken text parses to a discarded value, which is not an object; it
  // therefore takes the same path as valid JSON of another kind, such as [1,2].
  Json parsed = Json::parse(*text, nullptr, false);
  if (!parsed.is_object()) return Json(Json::value_t::discarded);
  return parsed;
}

}  // namespace

std::optional<std::string> stored_look(const std::filesystem::path& folder) {
  auto entries = read_entries(folder / "settings.json");
  if (!entries || entries->is_discarded()) return std::nullopt;
  auto mode = entries->find("tb-theme");
  // A value that is not a string equals neither text, so the get below cannot meet a wrong type.
  if (mode == entries->end() || (*mode != "light" && *mode != "dark")) return std::nullopt;
  return mode->get<std::string>();
}

void StoreFiles::read_locked(const std::string& name, File& file) {
  // Resetting first means a reload drops unsaved changes, even when the file has vanished from
  // disk.
  file = File{};
  auto path = folder_ / name;
  auto parsed = read_entries(path);
  if (!parsed) return;  // not there yet: an empty store
  if (!parsed->is_discarded()) {
    file.entries = std::move(*parsed);
    return;
  }
  // An unreadable file is set aside, not overwritten by the next save, so
  // whatever it held can still be recovered by hand.
  std::error_code ec;
  std::filesystem::rename(path, folder_ / (name + ".corrupt"), ec);
  log_line("store", name + " is not a JSON object; set aside as " + name + ".corrupt");
}

StoreFiles::File& StoreFiles::open_locked(const std::string& name) {
  auto it = files_.find(name);
  if (it != files_.end()) return it->second;
  // References into a std::map survive later insertions, so the caller may keep this one while it
  // holds the lock.
  File& file = files_[name];
  read_locked(name, file);
  return file;
}

Reply StoreFiles::save_locked(const std::string& name, File& file) {
  // On failure dirty keeps its value, so save_all tries a changed file again.
  if (auto err = write_file_atomically(folder_ / name, file.entries.dump(2) + "\n")) return fail(*err);
  file.dirty = false;
  return ok();
}

Reply StoreFiles::handle(const std::string& command, const Json& args) {
  auto name = string_arg(args, "file");
  if (!name) return fail("store: the argument file must be a text");
  if (!valid_name(*name)) return fail("store: " + *name + " is not a plain file name");
  std::lock_guard lock(mutex_);
  File& file = open_locked(*name);
  Json& entries = file.entries;

  // Nothing is left to do: open_locked has already read the file if this was its first use.
  if (command == "load") return ok();
  if (command == "reload") {
    read_locked(*name, file);
    return ok();
  }
  if (command == "save") return save_locked(*name, file);
  if (command == "clear" || command == "reset") {
    entries = Json::object();
    file.dirty = true;
    return ok();
  }
  if (command == "length") return ok(entries.size());
  // For {"a":1} these give ["a"], [1] and [["a",1]].
  if (command == "keys" || command == "values" || command == "entries") {
    Json out = Json::array();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (command == "keys") out.push_back(it.key());
      else if (command == "values") out.push_back(it.value());
      else out.push_back(Json::array({it.key(), it.value()}));
    }
    return ok(std::move(out));
  }

  // From here on a key is required, so an unknown command without one gets this error and not the
  // last one.
  auto key = string_arg(args, "key");
  if (!key) return fail("store: the argument key must be a text");
  if (command == "get") {
    auto it = entries.find(*key);
    // A missing key and a stored null look the same here; "has" tells them apart.
    return ok(it == entries.end() ? Json(nullptr) : *it);
  }
  if (command == "has") return ok(entries.contains(*key));
  if (command == "set") {
    // args is const, where [] must not be used on a missing key, hence the contains test.
    entries[*key] = args.contains("value") ? args["value"] : Json(nullptr);
    file.dirty = true;
    return ok();
  }
  if (command == "delete") {
    bool removed = entries.erase(*key) > 0;
    if (removed) file.dirty = true;
    return ok(removed);
  }
  return fail("store." + command + " not allowed");
}

void StoreFiles::save_all() {
  std::lock_guard lock(mutex_);
  for (auto& [name, file] : files_) {
    // A file that fails to save is logged and stays dirty, and the loop goes on to the others.
    if (!file.dirty) continue;
    Reply r = save_locked(name, file);
    if (!r.ok) log_line("store", r.value.get<std::string>());
  }
}

}  // namespace tb::desktop
