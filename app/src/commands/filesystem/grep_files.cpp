#include "commands/filesystem/grep_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
// is capped, so a file that grows after its size was taken is still bounded;
// it goes straight into the string, sized by the file with a byte to spare so
// that the end of a file that has not grown is seen without a second buffer.
std::optional<std::string> read_small_file(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) return std::nullopt;
  std::string content(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) {
      if (used > kMaxFileSize) return std::nullopt;
      content.resize(std::min<std::size_t>(2 * used, kMaxFileSize + 1));
    }
    const ssize_t n = ::read(fd, content.data() + used, content.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (used > kMaxFileSize) return std::nullopt;
  }
  content.resize(used);
  return content;
}

// The search answers per line: a line is what lies between line feeds, less a
// carriage return just before its line feed, and it matches when the pattern
// finds anything in it searched alone. An engine failure on a line (its
// backtracking limit) is no match. Kept for a pattern without a line form
// (one whose rewritten form the engine refuses).
void search_each_line(const BacktrackingPattern& regex, std::string_view text,
                      const std::string& file, std::vector<GrepResult>& results) {
  std::string_view rest = text;
  for (std::uint64_t number = 1; !rest.empty() && results.size() < kMaxResults; ++number) {
    const std::size_t feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    FindOutcome found = backtracking_find_at(regex, line, 0);
    if (found.ok() && found.value().has_value()) {
      results.push_back(GrepResult{file, number, cut_long_line(line)});
    }
  }
}

// Drops the carriage return of each CR LF pair, so that the text becomes its
// lines, exactly as the per-line search sees them, joined by line feeds.
void drop_carriage_returns(std::string& text) {
  std::size_t out = text.find("\r\n");
  if (out == std::string::npos) return;
  for (std::size_t in = out; in < text.size(); ++in) {
    if (text[in] == '\r' && in + 1 < text.size() && text[in + 1] == '\n') continue;
    text[out++] = text[in];
  }
  text.resize(out);
}

// The same answer as search_each_line, from one search of the whole text per
// matching line instead of one engine call per line: the pattern's line form
// finds the first match some line has alone, and the search goes on from the
// line after it.
void search_lines(const BacktrackingPattern& regex, std::string& text,
                  const std::string& file, std::vector<GrepResult>& results) {
  drop_carriage_returns(text);
  const std::string_view all = text;
  std::size_t line_start = 0;
  std::uint64_t number = 1;
  while (line_start < all.size() && results.size() < kMaxResults) {
    Result<std::optional<std::size_t>, RegexError> found =
        backtracking_find_in_lines(regex, all, line_start);
    if (!found || !found.value()) return;
    const std::size_t at = *found.value();
    // An empty match after the final line feed lies on no line.
    if (at == all.size() && all.back() == '\n') return;
    const char* from = all.data() + line_start;
    number += static_cast<std::uint64_t>(std::count(from, all.data() + at, '\n'));
    if (const void* feed = ::memrchr(from, '\n', at - line_start)) {
      line_start = static_cast<std::size_t>(static_cast<const char*>(feed) - all.data()) + 1;
    }
    const std::size_t feed = all.find('\n', at);
    const std::size_t line_end = feed == std::string_view::npos ? all.size() : feed;
    const std::string_view line = all.substr(line_start, line_end - line_start);
    results.push_back(GrepResult{file, number, cut_long_line(line)});
    if (feed == std::string_view::npos) return;
    line_start = feed + 1;
    ++number;
  }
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
      compile_backtracking_for_lines(inline_flag_prefix(pattern, flags, std::nullopt));
  if (!compiled) return Err(std::move(compiled).error());
  const BacktrackingPattern& regex = compiled.value();
  const bool line_form = backtracking_has_line_form(regex);

  // The walk runs on the canonical path, but hits are named below the folder
  // as the caller named it, so that a caller can strip that name off: a home
  // folder reached through a link (/home linking to /var/home) would
  // otherwise name every hit by a path the caller never chose.
  const std::string named = plain_absolute_path(directory).value_or(folder.path);
  auto reported = [&](const std::string& path) {
    std::string_view below = std::string_view(path).substr(folder.path.size());
    while (!below.empty() && below.front() == '/') below.remove_prefix(1);
    return below.empty() ? named : join_path(named, std::string(below));
  };

  std::vector<GrepResult> results;
  std::size_t files_read = 0;
  std::uint64_t bytes_read = 0;

  auto search_file = [&](int fd, const std::string& path) {
    std::optional<std::string> content = read_small_file(fd);
    if (!content || !is_valid_utf8(*content)) return;
    ++files_read;
    bytes_read += content->size();

    const std::string file = lossy_utf8(reported(path));
    if (line_form) {
      search_lines(regex, *content, file, results);
    } else {
      search_each_line(regex, *content, file, results);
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
