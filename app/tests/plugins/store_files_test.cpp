/*
 * Drives the key-value store files, the reading of the stored look and the atomic file write, each
 * test in a temporary folder of its own. Requests go through StoreFiles::handle as a command name
 * and a JSON object built by args, and the answer is a Reply whose ok and value are checked. Edits
 * stay in memory until a save request or save_all, so a second StoreFiles on the same folder shows
 * what really reached the disk.
 */
#include "desktop/plugins/store_files.h"

#include <gtest/gtest.h>

#include "desktop/plugins/support.h"
#include "fake_host.h"

namespace tb::desktop {
namespace {

using testing::TempDir;

// Leaves out key and value when they are null, so a test can send a request with no such member at
// all. A JSON null can therefore not be sent as a value through this helper.
Json args(const char* file, const char* key = nullptr, Json value = nullptr) {
  Json a{{"file", file}};
  if (key) a["key"] = key;
  if (!value.is_null()) a["value"] = std::move(value);
  return a;
}

TEST(StoreFiles, RoundTripKeepsOrderAndValues) {
  TempDir dir;
  {
    // The block ends this store before the next one opens the folder, so the checks after it can
    // only see what save wrote.
    StoreFiles store(dir.path());
    EXPECT_TRUE(store.handle("set", args("settings.json", "tb-theme", "dark")).ok);
    EXPECT_TRUE(store.handle("set", args("settings.json", "tb-panel-widths", Json{{"ai", 360}})).ok);
    EXPECT_TRUE(store.handle("set", args("settings.json", "tb-ai-consent", true)).ok);
    // Not on disk until saved.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "settings.json"));
    EXPECT_TRUE(store.handle("save", args("settings.json")).ok);
  }
  StoreFiles again(dir.path());
  EXPECT_EQ(again.handle("get", args("settings.json", "tb-theme")).value, "dark");
  EXPECT_EQ(again.handle("get", args("settings.json", "missing")).value, nullptr);
  // The expected order is the order of insertion. Sorted by key, tb-ai-consent would come first,
  // so this fails if the entries ever pass through a sorting map.
  EXPECT_EQ(again.handle("entries", args("settings.json")).value,
            Json::parse(R"([["tb-theme","dark"],["tb-panel-widths",{"ai":360}],["tb-ai-consent",true]])"));
  EXPECT_EQ(again.handle("delete", args("settings.json", "tb-theme")).value, true);
  // The second delete finds nothing and answers false, which is how a caller tells a removed key
  // from one that was not there.
  EXPECT_EQ(again.handle("delete", args("settings.json", "tb-theme")).value, false);
  EXPECT_EQ(again.handle("has", args("settings.json", "tb-theme")).value, false);
  EXPECT_EQ(again.handle("length", args("settings.json")).value, 2);
  // reload drops what was not saved.
  EXPECT_TRUE(again.handle("reload", args("settings.json")).ok);
  EXPECT_EQ(again.handle("get", args("settings.json", "tb-theme")).value, "dark");
}

TEST(StoreFiles, SaveAllWritesOnlyChangedFiles) {
  TempDir dir;
  StoreFiles store(dir.path());
  store.handle("set", args("a.json", "k", 1));
  // A get touches b.json without changing it, so save_all has nothing to write for it and must not
  // create the file.
  store.handle("get", args("b.json", "k"));
  store.save_all();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "a.json"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.json"));
}

TEST(StoreFiles, RefusesNamesThatAreNotPlainFileNames) {
  TempDir dir;
  // The store's folder lies one level below the temporary one, so ../settings.json would point to
  // a place this test can look at in the end.
  StoreFiles store(dir.path() / "data");
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"settings.json", true}, {"my store.dat", true},  {"../settings.json", false},
               {"a/b.json", false},     {"/etc/passwd", false},  {"..", false},
               {".", false},            {"", false},             {".window-state.json", false},
               {"a..b", false},         {"sub\\file.json", false}};
  for (const auto& c : cases) {
    Reply r = store.handle("set", args(c.name, "k", 1));
    EXPECT_EQ(r.ok, c.ok) << c.name;
    // A refusal carries its message as a string in value; get<std::string> throws if anything else
    // is in there.
    if (!c.ok) EXPECT_NE(r.value.get<std::string>().find("not a plain file name"), std::string::npos) << c.name;
  }
  EXPECT_FALSE(store.handle("get", Json{{"file", 3}, {"key", "k"}}).ok);
  EXPECT_FALSE(store.handle("get", Json{{"file", "s.json"}}).ok);  // no key
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "settings.json"));
}

TEST(StoreFiles, UnreadableFileIsSetAsideNotOverwritten) {
  TempDir dir;
  // The write returns an error that counts as true when something went wrong, so ASSERT_FALSE
  // means that the file was written.
  ASSERT_FALSE(write_file_atomically(dir.path() / "settings.json", "{not json"));
  StoreFiles store(dir.path());
  // The first request loads the file and fails to parse it. The caller sees null, just as for a
  // missing key, and the old text is then found under settings.json.corrupt.
  EXPECT_EQ(store.handle("get", args("settings.json", "k")).value, nullptr);
  EXPECT_EQ(read_file(dir.path() / "settings.json.corrupt"), "{not json");
  store.handle("set", args("settings.json", "k", 2));
  EXPECT_TRUE(store.handle("save", args("settings.json")).ok);
  // Saving new content must leave the set-aside text alone, since it may be the one copy of the
  // user's settings.
  EXPECT_EQ(read_file(dir.path() / "settings.json.corrupt"), "{not json");
}

// Just the strings dark and light come back. A wrong type, an array at the top level and broken
// JSON give nullopt like a missing file, so the caller has no separate error to handle.
TEST(StoredLook, IsTheMirroredModeWhenItIsLightOrDark) {
  struct Case {
    const char* file;  // settings.json's text, or null for no file
    std::optional<std::string> look;
  };
  const Case cases[] = {
      {nullptr, std::nullopt},
      {R"({"tb-theme": "dark", "tb-locale": "de"})", "dark"},
      {R"({"tb-theme": "light"})", "light"},
      {R"({"tb-theme": "system"})", std::nullopt},  // the desktop's look
      {R"({"tb-theme": 1})", std::nullopt},
      {R"({"tb-locale": "de"})", std::nullopt},
      {R"(["tb-theme", "dark"])", std::nullopt},
      {"{not json", std::nullopt},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.file) ASSERT_FALSE(write_file_atomically(dir.path() / "settings.json", c.file));
    EXPECT_EQ(stored_look(dir.path()), c.look) << (c.file ? c.file : "(no file)");
    // Only read: an unreadable file stays where it is for the store to set aside.
    EXPECT_EQ(std::filesystem::exists(dir.path() / "settings.json"), c.file != nullptr);
  }
}

TEST(AtomicWrite, ReplacesWholeAndLeavesNoTemporaryFiles) {
  TempDir dir;
  // The nested folder does not exist yet, so the first write has to create it.
  auto target = dir.path() / "nested" / "f.json";
  ASSERT_FALSE(write_file_atomically(target, "first"));
  ASSERT_FALSE(write_file_atomically(target, "second, longer"));
  EXPECT_EQ(read_file(target), "second, longer");
  int entries = 0;
  // A temporary file left behind by either write would show up as a second entry beside f.json.
  for (auto& e : std::filesystem::directory_iterator(target.parent_path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  // A folder in the way: an error, and the folder is left as it was.
  std::filesystem::create_directories(dir.path() / "busy");
  EXPECT_TRUE(write_file_atomically(dir.path() / "busy", "x"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "busy"));
}

TEST(StoreFiles, SaveFailureIsReportedAndKeepsTheOldFile) {
  TempDir dir;
  StoreFiles store(dir.path());
  store.handle("set", args("s.json", "k", 1));
  ASSERT_TRUE(store.handle("save", args("s.json")).ok);
  store.handle("set", args("s.json", "k", 2));
  // Without write permission on the folder no new file can be created or renamed into place there,
  // while s.json stays readable.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  Reply r = store.handle("save", args("s.json"));
  // The permissions go back before anything is checked, so the folder can be removed even when an
  // expectation fails.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  if (geteuid() != 0) {  // root writes anyway
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(Json::parse(*read_file(dir.path() / "s.json"))["k"], 1);
  }
}

}  // namespace
}  // namespace tb::desktop
