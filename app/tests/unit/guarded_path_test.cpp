/*
 * Checks the two steps that keep file commands inside the user's home folder. validate_user_path
 * turns a path string into a canonical one, or into an error message, by comparing it with the
 * folder named in HOME. open_dir_beneath then walks folder names down from a root without passing
 * through links, because the file system can change after the first step. The tests build real
 * folders and links under home() and outside(), since the answers depend on what exists on disk,
 * and compare exact message texts. HOME is shared process state that the root is read from, so
 * HomeVariable changes it between calls.
 */
#include "commands/filesystem/guarded_path.h"

#include <fcntl.h>

#include "commands/filesystem/beneath.h"
#include "temp_home.h"

namespace tb {
namespace {

using testing::fs::path;
using GuardedPath = testing::TempHome;

// "ok PATH" or "error MESSAGE", so a case table can hold both.
std::string check(const std::string& p, bool for_write) {
  // The prefix keeps an approved path and an error message apart in one string; for_write selects
  // the write rules, false the read rules.
  Result<std::string, std::string> r = validate_user_path(p, for_write);
  return r ? "ok " + r.value() : "error " + r.error();
}

// For writing, only the parent has to exist: it is resolved and the last name is then appended. So
// link-in/x.txt becomes Documents/x.txt although x.txt is missing. The root test applies to the
// joined path, which is why home itself passes while its parent lies outside.
TEST_F(GuardedPath, WriteMode) {
  // As a plain string, h + "2" names a sibling of the home folder, not a child. A bare prefix
  // comparison would accept it.
  const std::string h = home().string();
  write(home() / "Documents" / "keep", "");
  write(home() / ".config" / "keep", "");
  write(home() / "file.txt", "");
  testing::fs::create_directories(path(h + "2"));
  testing::fs::create_directory_symlink(outside(), home() / "link-out");
  testing::fs::create_directory_symlink(home() / "Documents", home() / "link-in");

  // The NUL case passes an explicit length because a plain C string would end at the NUL, leaving
  // just the existing Documents folder, which is accepted.
  struct Case {
    std::string name, input, expected;
  } cases[] = {
      {"existing folder, new file", h + "/Documents/diagram.svg", "ok " + h + "/Documents/diagram.svg"},
      {"dot-dot in the parent is resolved", h + "/Documents/../Documents/d.svg", "ok " + h + "/Documents/d.svg"},
      {"trailing slash", h + "/Documents/a.txt/", "ok " + h + "/Documents/a.txt"},
      {"link inside home is resolved", h + "/link-in/x.txt", "ok " + h + "/Documents/x.txt"},
      {"home itself lies below the root", h, "ok " + h},
      {"missing folder", h + "/missing/x.svg", "error Parent directory not found: No such file or directory (os error 2)"},
      // A parent that is a file resolves; writing into it fails later.
      {"parent is a file", h + "/file.txt/x", "ok " + h + "/file.txt/x"},
      {"a component is a file", h + "/file.txt/sub/x", "error Parent directory not found: Not a directory (os error 20)"},
      {"hidden folder", h + "/.config/x.json", "error Cannot write to hidden file or directory: .config"},
      {"hidden file", h + "/Documents/.hidden", "error Cannot write to hidden file or directory: .hidden"},
      {"parent link leads outside", h + "/link-out/x.txt", "error Path is outside the allowed user-home root"},
      {"outside", "/tmp/x.txt", "error Path is outside the allowed user-home root"},
      {"sibling sharing a prefix", h + "2/x.txt", "error Path is outside the allowed user-home root"},
      {"dot-dot climbing out", h + "/Documents/../../outside/x", "error Path is outside the allowed user-home root"},
      {"bare name", "notes.txt", "error Invalid path: must be absolute"},
      {"root alone", "/", "error Invalid path: missing parent directory"},
      {"empty", "", "error Invalid path: missing parent directory"},
      {"ends in dot-dot", h + "/Documents/..", "error Invalid path: missing file name"},
      {"tilde is not expanded", "~/tb-no-such-folder/x.txt", "error Parent directory not found: No such file or directory (os error 2)"},
      {"NUL byte", h + std::string("/Documents\0/../../outside/x", 26),
       "error Parent directory not found: file name contained an unexpected NUL byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(check(c.input, true), c.expected) << c.name;
  // Checking creates nothing.
  EXPECT_FALSE(testing::fs::exists(home() / "missing"));
}

// For reading, the whole path must exist and is resolved, last component included. Hidden folders
// are allowed here, unlike in write mode, so link-in resolves to .hidden and passes.
TEST_F(GuardedPath, ReadMode) {
  const std::string h = home().string();
  write(home() / ".hidden" / "keep", "");
  testing::fs::create_directory_symlink(outside(), home() / "link-out");
  testing::fs::create_directory_symlink(home() / ".hidden", home() / "link-in");
  struct Case {
    std::string name, input, expected;
  } cases[] = {
      {"hidden folder", h + "/.hidden", "ok " + h + "/.hidden"},
      {"home itself", h, "ok " + h},
      {"link inside home, canonical form", h + "/link-in", "ok " + h + "/.hidden"},
      {"missing", h + "/missing", "error Path not found or not accessible: No such file or directory (os error 2)"},
      {"link leads outside", h + "/link-out", "error Path is outside the allowed user-home root"},
      {"outside", outside().string(), "error Path is outside the allowed user-home root"},
      {"tilde", "~/tb-no-such-folder", "error Path not found or not accessible: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(check(c.input, false), c.expected) << c.name;
}

TEST_F(GuardedPath, HomeVariable) {
  ::unsetenv("HOME");
  // The error concerns HOME and not /x/y, so the root is settled before the path is looked up.
  EXPECT_EQ(check("/x/y", true), "error HOME environment variable not set");
  ::setenv("HOME", "/tmp/\xff", 1);
  // The byte 0xff cannot occur in UTF-8, and such a HOME is reported just like an unset one.
  EXPECT_EQ(check("/x/y", false), "error HOME environment variable not set");
  ::setenv("HOME", (outside() / "none").c_str(), 1);
  EXPECT_EQ(check("/x/y", true),
            "error Cannot canonicalize allowed root: No such file or directory (os error 2)");

  // Only components below the root are tested for a leading dot.
  const path dotted = outside() / ".dot" / "home";
  write(dotted / "Documents" / "keep", "");
  ::setenv("HOME", dotted.c_str(), 1);
  EXPECT_EQ(check((dotted / "Documents/x.txt").string(), true),
            "ok " + (dotted / "Documents/x.txt").string());

  // A home given through a link: the approved path is canonical.
  testing::fs::create_directory_symlink(dotted, outside() / "home-link");
  ::setenv("HOME", (outside() / "home-link").c_str(), 1);
  // Input and root both start with the link's name, yet the answer starts with the folder it leads
  // to; callers must use the returned path, not compare it with what they passed.
  EXPECT_EQ(check((outside() / "home-link/Documents/x.txt").string(), true),
            "ok " + (dotted / "Documents/x.txt").string());
}

TEST_F(GuardedPath, OpeningBeneathTheRootFollowsNoLink) {
  write(home() / "a" / "b" / "keep", "");
  testing::fs::create_directory_symlink(home() / "a", home() / "link");
  // Followed normally, link/b would reach this same folder, so its refusal below is due to the
  // link and not to a missing folder.
  EXPECT_TRUE(open_dir_beneath(home().string(), {"a", "b"}).ok());
  // A folder replaced by a link after the check is not passed through, even
  // when the link stays inside the home folder.
  EXPECT_FALSE(open_dir_beneath(home().string(), {"link", "b"}).ok());
  EXPECT_FALSE(open_dir_beneath(home().string(), {"a", "link"}).ok());
  // Dot-dot is a real directory entry, not a link, so refusing links alone would let it open the
  // parent of the root.
  EXPECT_FALSE(open_dir_beneath(home().string(), {".."}).ok());
}

}  // namespace
}  // namespace tb
