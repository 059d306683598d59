#include "commands/filesystem/grep_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "commands/filesystem/beneath.h"
#include "commands/filesystem/guarded_path.h"
#include "commands/filesystem/system_text.h"
#include "commands/filesystem/tree_walk.h"
#include "engine_host/utf8.h"
#include "engines/in_process/pattern_prep.h"
#include "engines/in_process/rust_engines.h"

namespace tb {
namespace {

constexpr std::size_t kMaxResults = 200;
constexpr std::size_t kMaxFilesRead = 500;
constexpr std::uint64_t kMaxBytesRead = 50'000'000;
constexpr std::uint64_t kMaxFileSize = 1'000'000;
constexpr std::size_t kMaxDepth = 10;
constexpr std::size_t kKeptLineBytes = 500;

// Opens the regular file an entry names, following a link only when the file
// it leads to lies in the home folder: the guard confines the search to the
// home folder, and a link is no way around it.
UniqueFd open_entry(const WalkEntry& entry, const std::string& root) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  UniqueFd fd;
  if (entry.kind == EntryKind::File) {
    fd.reset(::openat(entry.dir_fd, entry.name.c_str(), kFlags));
  } else if (entry.kind == EntryKind::Link) {
    Result<std::string, std::string> target = canonical_path(entry.path);
    if (!target) return {};
    std::optional<std::vector<std::string>> below = components_below(root, target.value());
    if (!below || below->empty()) return {};
    const std::vector<std::string> folder(below->begin(), below->end() - 1);
    Result<UniqueFd, int> dir = open_dir_beneath(root, folder);
    if (!dir) return {};
    fd.reset(::openat(dir.value().get(), below->back().c_str(), kFlags));
  }
  // What was opened may differ from what was listed (a FIFO swapped in, a
  // link to a folder): only a regular file is read.
  struct stat st;
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return fd;
}

// The whole file, or nothing when it is too large or cannot be read. The read
// is capped, so a file that grows after its size was taken is still bounded.
std::optional<std::string> read_small_file(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    if (content.size() > kMaxFileSize) return std::nullopt;
  }
  return content;
}

}  // namespace

std::string cut_long_line(std::string_view line) {
  if (line.size() <= kKeptLineBytes) return std::string(line);
  std::size_t cut = kKeptLineBytes;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  std::string out(line.substr(0, cut));
  out += "...";
  return out;
}

Json to_json(const GrepResult& result) {
  Json out = Json::object();
  out["file"] = result.file;
  out["line"] = result.line;
  out["content"] = result.content;
  return out;
}

Json to_json(const std::vector<GrepResult>& results) {
  Json out = Json::array();
  for (const GrepResult& r : results) out.push_back(to_json(r));
  return out;
}

Result<std::vector<GrepResult>, RegexError> grep_files(const std::string& directory,
                                                       const std::string& pattern,
                                                       const std::string& flags) {
  Result<ApprovedPath, std::string> approved = approve_user_path(directory, false);
  if (!approved) return Err(regex_error_other(std::move(approved).error()));
  const ApprovedPath& folder = approved.value();

  // No flavour: only i, m, s and x take effect.
  Result<BacktrackingPattern, RegexError> compiled =
      compile_backtracking(inline_flag_prefix(pattern, flags, std::nullopt));
  if (!compiled) return Err(std::move(compiled).error());
  const BacktrackingPattern& regex = compiled.value();

  std::vector<GrepResult> results;
  std::size_t files_read = 0;
  std::uint64_t bytes_read = 0;

  auto search_file = [&](int fd, const std::string& path) {
    std::optional<std::string> content = read_small_file(fd);
    if (!content || !is_valid_utf8(*content)) return;
    ++files_read;
    bytes_read += content->size();

    const std::string file = lossy_utf8(path);
    std::string_view rest = *content;
    for (std::uint64_t number = 1; !rest.empty() && results.size() < kMaxResults; ++number) {
      const std::size_t feed = rest.find('\n');
      std::string_view line = rest.substr(0, feed);
      rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
      if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
      // An engine failure on a line (its backtracking limit) is no match.
      FindOutcome found = backtracking_find_at(regex, line, 0);
      if (found.ok() && found.value().has_value()) {
        results.push_back(GrepResult{file, number, cut_long_line(line)});
      }
    }
  };

  Result<UniqueFd, int> start = open_dir_beneath(folder.root, folder.below);
  if (!start) {
    // The path approved may name a file, which is then searched alone. A
    // folder that cannot be opened is searched like an empty one, as the
    // walk skips every entry it cannot read.
    if (start.error() == ENOTDIR && !folder.below.empty()) {
      const std::vector<std::string> parent(folder.below.begin(), folder.below.end() - 1);
      if (Result<UniqueFd, int> dir = open_dir_beneath(folder.root, parent)) {
        const WalkEntry entry{dir.value().get(), folder.below.back(), folder.path, 0,
                              EntryKind::File};
        UniqueFd fd = open_entry(entry, folder.root);
        if (fd.valid()) search_file(fd.get(), folder.path);
      }
    }
    return results;
  }

  walk_tree(std::move(start).value(), folder.path, kMaxDepth, [&](const WalkEntry& entry) {
    if (bytes_read >= kMaxBytesRead || results.size() >= kMaxResults ||
        files_read >= kMaxFilesRead) {
      return WalkStep::Stop;
    }
    if (entry.kind != EntryKind::File && entry.kind != EntryKind::Link) return WalkStep::Continue;
    UniqueFd fd = open_entry(entry, folder.root);
    if (fd.valid()) search_file(fd.get(), entry.path);
    return WalkStep::Continue;
  });
  return results;
}

}  // namespace tb
