/*
 * Runs the write_file_text and write_file_bytes commands through the fixture's invoke and checks
 * two things each time: the Reply and what is then on disk. The successful writes cover exact
 * content and file modes. The refused and failed ones compare the whole error value with a literal
 * message, then read files and list folders to show that nothing was changed or left behind. The
 * umask, the file-size limit and the SIGXFSZ handler belong to the whole process, so the tests
 * that change them put them back before checking results.
 */
#include <signal.h>
#include <sys/resource.h>

#include "temp_home.h"

namespace tb {
namespace {

namespace fs = testing::fs;
using WriteFile = testing::TempHome;

// Files in a folder other than `keep` (a test's own marker).
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // directory_iterator gives entries in no fixed order, so sorting is what lets callers compare
  // with a literal list. Subfolders, links and dot names are listed too, but not what lies inside
  // them.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(WriteFile, TextAndBytesAreWrittenExactly) {
  // The parent folder has to exist first: the commands answer a missing one with an error instead
  // of creating it.
  fs::create_directories(home() / "Documents");
  const fs::path text = home() / "Documents" / "notes.txt";
  const fs::path bin = home() / "Documents" / "diagram.png";

  Reply r = invoke("write_file_text", {{"path", text.string()}, {"contents", "é\nline\r\n"}});
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_TRUE(r.value.is_null());
  EXPECT_EQ(read(text), "é\nline\r\n");  // no byte-order mark, nothing added

  r = invoke("write_file_bytes", {{"path", bin.string()}, {"data", Json::parse("[0,137,255,10,0]")}});
  ASSERT_TRUE(r.ok) << r.value;
  // The length is given because the data starts with a zero byte: built from the bare literal, the
  // string would end there and be empty. 137 and 255 are \x89 and \xff, bytes that could not pass
  // as UTF-8 text.
  EXPECT_EQ(read(bin), std::string("\0\x89\xff\n\0", 5));

  // Overwritten without question; empty content leaves an empty file.
  r = invoke("write_file_bytes", {{"path", bin.string()}, {"data", Json::array()}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(fs::file_size(bin), 0u);
  r = invoke("write_file_text", {{"path", (home() / "Documents" / "new.txt").string()}, {"contents", ""}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(fs::file_size(home() / "Documents" / "new.txt"), 0u);

  // No temporary file is left beside the targets.
  EXPECT_EQ(listing(home() / "Documents"),
            (std::vector<std::string>{"diagram.png", "new.txt", "notes.txt"}));
}

TEST_F(WriteFile, NewFilesFollowTheMaskExistingOnesKeepTheirMode) {
  // With mask 022 a new file asked for as 0666 becomes 0644, the mode expected of fresh.txt below.
  // Setting it here keeps the result independent of the caller's own mask.
  const mode_t old_mask = ::umask(022);
  const fs::path fresh = home() / "fresh.txt";
  const fs::path secret = home() / "secret.txt";
  write(secret, "old");
  // Mode 0600 differs from the 0644 that the mask gives new files, so a replacement that took a
  // new file's mode would show up.
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(invoke("write_file_text", {{"path", fresh.string()}, {"contents", "x"}}).ok);
  EXPECT_TRUE(invoke("write_file_text", {{"path", secret.string()}, {"contents", "new"}}).ok);
  ::umask(old_mask);
  EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read(secret), "new");
}

TEST_F(WriteFile, RefusalsWriteNothing) {
  write(home() / ".config" / "keep", "");
  write(outside() / "target.txt", "outside");
  fs::create_directory_symlink(outside(), home() / "link-out");
  // The link points to an existing file with known content, so a write that followed it would
  // change "outside" to "payload".
  fs::create_symlink(outside() / "target.txt", home() / "file-link.txt");
  fs::create_directories(home() / "folder");
  write(home() / "plain.txt", "plain");

  struct Case {
    std::string name, path, message;
  } cases[] = {
      {"hidden folder", (home() / ".config" / "x.json").string(),
       "Cannot write to hidden file or directory: .config"},
      {"outside", (outside() / "x.txt").string(), "Path is outside the allowed user-home root"},
      {"parent link leads outside", (home() / "link-out" / "target.txt").string(),
       "Path is outside the allowed user-home root"},
      {"missing folder", (home() / "missing" / "x.txt").string(),
       "Parent directory not found: No such file or directory (os error 2)"},
      // The last component is not resolved by the guard: writing through it
      // would land outside the home folder.
      {"target is a link", (home() / "file-link.txt").string(),
       "Target is a symlink \u2014 refusing to write through it"},
      {"target is a folder", (home() / "folder").string(), "Is a directory (os error 21)"},
      {"parent is a file", (home() / "plain.txt" / "x").string(), "Not a directory (os error 20)"},
      {"home itself", home().string(), "Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    Reply r = invoke("write_file_text", {{"path", c.path}, {"contents", "payload"}});
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.value, Json(c.message)) << c.name;
  }
  // An error reply alone does not prove that nothing was touched, so the link, its target and
  // every folder involved are checked as well.
  EXPECT_EQ(read(outside() / "target.txt"), "outside");
  EXPECT_TRUE(fs::is_symlink(home() / "file-link.txt"));
  EXPECT_EQ(listing(outside()), std::vector<std::string>{"target.txt"});
  EXPECT_FALSE(fs::exists(home() / "missing"));
  EXPECT_EQ(listing(home()),
            (std::vector<std::string>{".config", "file-link.txt", "folder", "link-out", "plain.txt"}));
  EXPECT_TRUE(fs::is_empty(home() / "folder"));
}

TEST_F(WriteFile, ArgumentErrorsWriteNothing) {
  const fs::path target = home() / "x.bin";
  // One bad element refuses the whole array: the valid 1 before it must not reach the disk.
  Reply r = invoke("write_file_bytes", {{"path", target.string()}, {"data", Json::parse("[1,-1]")}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, Json("invalid args `data` for command `write_file_bytes`: invalid value: "
                          "integer `-1`, expected u8"));
  r = invoke("write_file_text", {{"path", target.string()}});
  EXPECT_EQ(r.value, Json("invalid args `contents` for command `write_file_text`: command "
                          "write_file_text missing required key contents"));
  EXPECT_FALSE(fs::exists(target));
}

// A write that fails part way leaves the previous file whole and no
// temporary file behind. The file-size limit makes the system refuse the
// write after a few bytes.
TEST_F(WriteFile, FailedWriteKeepsThePreviousFile) {
  const fs::path target = home() / "keep.txt";
  write(target, "previous");
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails with
  // error 27 instead, which the command can report.
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  // Just the soft limit is lowered. The hard limit stays as it was, so an unprivileged process can
  // raise the soft one again.
  struct rlimit small = saved;
  // The new text has 13 bytes, so it cannot fit in 4. The 8 bytes of "previous" were written
  // before the limit applied.
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Reply r = invoke("write_file_text", {{"path", target.string()}, {"contents", "a longer text"}});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, Json("File too large (os error 27)"));
  EXPECT_EQ(read(target), "previous");
  EXPECT_EQ(listing(home()), std::vector<std::string>{"keep.txt"});
}

}  // namespace
}  // namespace tb
