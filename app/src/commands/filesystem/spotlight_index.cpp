#include "commands/filesystem/spotlight_index.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "commands/filesystem/beneath.h"
#include "commands/filesystem/guarded_path.h"
#include "commands/filesystem/system_text.h"
#include "commands/filesystem/whole_file.h"
#include "engine_host/utf8.h"

namespace tb {
namespace {

constexpr const char* kFolderBelowHome = "Documents/TavelBrook Patterns";
constexpr const char* kOutsideHome =
    "Patterns directory canonicalizes outside HOME \u2014 refusing to write";

std::string string_field(const Json& record, const char* key) {
  if (!record.is_object()) return "";
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

// mkdir -p: the folder and any missing folders above it.
std::optional<std::string> create_folders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return os_error_text(errno);
    if (slash == std::string::npos) break;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return os_error_text(errno);
  if (!S_ISDIR(st.st_mode)) return os_error_text(EEXIST);
  return std::nullopt;
}

// The canonical patterns folder and the canonical home folder, refused unless
// the folder lies strictly below the home folder: the folder is deleted whole
// on every call, so it must never be the home folder or lie outside it.
struct Checked {
  std::string folder;
  std::string home;
  std::vector<std::string> below;
};

Result<Checked, std::string> check_folder(const std::string& folder, const std::string& home) {
  Result<std::string, std::string> canonical = canonical_path(folder);
  if (!canonical) return Err(std::move(canonical).error());
  Result<std::string, std::string> canonical_home = canonical_path(home);
  if (!canonical_home) return Err("Cannot canonicalize HOME: " + canonical_home.error());
  std::optional<std::vector<std::string>> below =
      components_below(canonical_home.value(), canonical.value());
  if (!below || below->empty()) return Err(std::string(kOutsideHome));
  return Checked{std::move(canonical).value(), std::move(canonical_home).value(),
                 std::move(*below)};
}

}  // namespace

std::optional<std::string> index_file_stem(const Json& record) {
  std::string stem = "unknown";
  if (record.is_object()) {
    auto it = record.find("id");
    if (it != record.end() && it->is_string()) stem = it->get<std::string>();
  }
  if (stem.empty() || stem.size() > 128 || stem.front() == '.') return std::nullopt;
  for (char c : stem) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return std::nullopt;
  }
  return stem;
}

std::string index_file_text(const Json& record) {
  std::string tags;
  if (record.is_object()) {
    auto it = record.find("tags");
    if (it != record.end() && it->is_array()) {
      for (const Json& tag : *it) {
        if (!tag.is_string()) continue;
        if (!tags.empty()) tags += ", ";
        tags += tag.get<std::string>();
      }
    }
  }
  return "TavelBrook Pattern: " + string_field(record, "name") + "\nRegex: " +
         string_field(record, "pattern") + "\nTags: " + tags + "\n";
}

std::optional<std::string> update_spotlight_index(const std::vector<Json>& patterns) {
  const char* home_env = std::getenv("HOME");
  if (!home_env) return std::string("environment variable not found");
  const std::string home = home_env;
  if (!is_valid_utf8(home))
    return "environment variable was not valid unicode: \"" + lossy_utf8(home) + "\"";
  const std::string folder = join_path(home, kFolderBelowHome);

  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) {
    if (::lstat(folder.c_str(), &st) != 0)
      return "Failed to stat patterns dir: " + os_error_text(errno);
    if (S_ISLNK(st.st_mode))
      return std::string("Patterns directory is a symlink \u2014 refusing to operate on it");
    // Checked before anything is deleted, not only before writing: a
    // Documents folder that leads out of the home folder must not cost the
    // folder it leads to its contents.
    Result<Checked, std::string> existing = check_folder(folder, home);
    if (!existing) return std::move(existing).error();
    const Checked& at = existing.value();
    const std::vector<std::string> parent(at.below.begin(), at.below.end() - 1);
    if (Result<UniqueFd, int> dir = open_dir_beneath(at.home, parent)) {
      remove_tree_at(dir.value().get(), at.below.back());
    }
  }

  if (std::optional<std::string> err = create_folders(folder)) return err;
  Result<Checked, std::string> checked = check_folder(folder, home);
  if (!checked) return std::move(checked).error();
  const Checked& at = checked.value();
  // The folder is written through a handle reached from the home folder
  // without following links, so it cannot be swapped for a link meanwhile.
  Result<UniqueFd, int> dir = open_dir_beneath(at.home, at.below);
  if (!dir) return os_error_text(dir.error());

  for (const Json& record : patterns) {
    std::optional<std::string> stem = index_file_stem(record);
    if (!stem) continue;
    const std::string text = index_file_text(record);
    // The file's folder as the path names it, which must still be the folder
    // that was checked.
    Result<std::string, std::string> parent = canonical_path(folder);
    if (!parent) return std::string("Cannot canonicalize parent");
    if (parent.value() != at.folder) continue;
    if (std::optional<std::string> err = write_whole_file(dir.value().get(), *stem + ".txt", text))
      return err;
  }
  return std::nullopt;
}

}  // namespace tb
