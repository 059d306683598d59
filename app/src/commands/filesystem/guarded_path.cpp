/*
 * Judges path texts against the canonical home folder: a text is resolved with realpath, split
 * into components and compared with the root's. approve_user_path runs the whole check: it gets
 * the root from allowed_root, canonicalizes the path, or only its parent for a write, and accepts
 * the result if components_below finds it under the root. Refusals come back as message strings in
 * the Result. Nothing is kept between calls, so an approval describes the file system only at the
 * moment of the check.
 */
#include "commands/filesystem/guarded_path.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include "commands/filesystem/system_text.h"
#include "engine_host/utf8.h"

namespace tb {
namespace {

// A path text read component by component: empty components and "." inside
// the path are dropped, a leading "." is kept, ".." is an ordinary component
// (it is the file system that gives it meaning).
struct PathText {
  bool absolute = false;
  std::vector<std::string> components;
};

// The loop also runs with i equal to the size, where the empty part after a trailing slash is
// dropped. "/a//./b/" gives an absolute path with {a, b}; "./a" gives a relative one with {., a}.
PathText read_path(std::string_view text) {
  PathText out;
  out.absolute = !text.empty() && text.front() == '/';
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t slash = text.find('/', i);
    if (slash == std::string_view::npos) slash = text.size();
    const std::string_view part = text.substr(i, slash - i);
    const bool leading = !out.absolute && out.components.empty() && i == 0;
    if (!part.empty() && (part != "." || leading)) out.components.emplace_back(part);
    i = slash + 1;
  }
  return out;
}

// `count` must not exceed the components present. With count 0 an absolute path gives "/" and a
// relative one an empty text, which is how approve_user_path recognizes a bare name.
std::string write_path(const PathText& p, std::size_t count) {
  std::string out = p.absolute ? "/" : "";
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) out += '/';
    out += p.components[k];
  }
  return out;
}

}  // namespace

Result<std::string, std::string> canonical_path(const std::string& path) {
  // The system reads a path only up to its first NUL byte: a path holding one
  // would be checked as one path and used as another.
  if (path.find('\0') != std::string::npos)
    return Err(std::string("file name contained an unexpected NUL byte"));
  // Given a null buffer, realpath allocates the result with malloc, hence the free. The entry must
  // exist, so a file yet to be created fails here.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return Err(os_error_text(errno));
  return std::string(resolved.get());
}

std::optional<std::string> plain_absolute_path(std::string_view path) {
  const PathText text = read_path(path);
  if (!text.absolute) return std::nullopt;
  // ".." cannot be folded away as text: after a link it leads to the parent of the link's target.
  for (const std::string& component : text.components) {
    if (component == "..") return std::nullopt;
  }
  return write_path(text, text.components.size());
}

std::optional<std::vector<std::string>> components_below(std::string_view root,
                                                         std::string_view path) {
  const PathText r = read_path(root);
  const PathText p = read_path(path);
  // The size test also keeps p.components[k] in range in the loop below.
  if (r.absolute != p.absolute || p.components.size() < r.components.size()) return std::nullopt;
  for (std::size_t k = 0; k < r.components.size(); ++k) {
    if (p.components[k] != r.components[k]) return std::nullopt;
  }
  return std::vector<std::string>(p.components.begin() + r.components.size(), p.components.end());
}

std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

Result<std::string, std::string> allowed_root() {
  const char* home = std::getenv("HOME");
  if (!home || !is_valid_utf8(home)) return Err(std::string("HOME environment variable not set"));
  // The home folder is resolved too, because components_below compares texts: a HOME that passes
  // through a link would match no canonical path.
  Result<std::string, std::string> root = canonical_path(home);
  if (!root) return Err("Cannot canonicalize allowed root: " + root.error());
  return root;
}

Result<ApprovedPath, std::string> approve_user_path(std::string_view path, bool for_write) {
  Result<std::string, std::string> root = allowed_root();
  if (!root) return Err(std::move(root).error());

  std::string approved;
  if (for_write) {
    const PathText text = read_path(path);
    // The parent is the path without its last component; a lone root or an
    // empty path has none, a bare name has an empty one.
    if (text.components.empty()) return Err(std::string("Invalid path: missing parent directory"));
    // "/home/ann/new.txt" gives the parent "/home/ann"; "new.txt" gives an empty one and is
    // refused.
    const std::string parent = write_path(text, text.components.size() - 1);
    if (parent.empty()) return Err(std::string("Invalid path: must be absolute"));
    Result<std::string, std::string> canonical_parent = canonical_path(parent);
    if (!canonical_parent) return Err("Parent directory not found: " + canonical_parent.error());
    const std::string& name = text.components.back();
    if (name == "." || name == "..") return Err(std::string("Invalid path: missing file name"));
    // The last component stays unresolved, since the file may not exist yet; if it is a link, the
    // approved path names the link itself.
    approved = join_path(canonical_parent.value(), name);
  } else {
    Result<std::string, std::string> canonical = canonical_path(std::string(path));
    if (!canonical) return Err("Path not found or not accessible: " + canonical.error());
    approved = std::move(canonical).value();
  }

  std::optional<std::vector<std::string>> below = components_below(root.value(), approved);
  if (!below) return Err(std::string("Path is outside the allowed user-home root"));
  if (for_write) {
    // Only components below the root count, so a hidden folder above the home folder does no harm.
    // The parent is already canonical, so a link with a plain name that leads to a hidden folder
    // is refused as well.
    for (const std::string& component : *below) {
      if (!component.empty() && component.front() == '.')
        return Err("Cannot write to hidden file or directory: " + component);
    }
  }
  return ApprovedPath{std::move(root).value(), std::move(approved), std::move(*below)};
}

Result<std::string, std::string> validate_user_path(std::string_view path, bool for_write) {
  Result<ApprovedPath, std::string> approved = approve_user_path(path, for_write);
  if (!approved) return Err(std::move(approved).error());
  return std::move(approved.value().path);
}

}  // namespace tb
