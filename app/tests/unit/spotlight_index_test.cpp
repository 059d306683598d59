/*
 * Runs the update_spotlight_index command against a temporary home folder and inspects the files
 * it leaves. Each test calls update() with a JSON list of records, then reads
 * "Documents/TavelBrook Patterns" through listing() and read(). The first tests cover file
 * contents, the full rebuild per call and which ids may become file names. The others put symlinks
 * in the path, unset HOME or pass a wrong argument, and check the error text along with what was
 * left untouched.
 */
#include "commands/filesystem/spotlight_index.h"

#include "temp_home.h"

namespace tb {
namespace {

namespace fs = testing::fs;
using SpotlightIndex = testing::TempHome;

// Sorted because directory iteration has no defined order. Throws when the folder does not exist,
// so a test that calls this also requires the folder to be there.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Takes JSON text so that tests can pass malformed records as easily as good ones.
Reply update(const std::string& patterns_json) {
  return testing::TempHome::invoke("update_spotlight_index",
                                   {{"patterns", Json::parse(patterns_json)}});
}

TEST_F(SpotlightIndex, OneFilePerRecordRebuiltOnEveryCall) {
  const fs::path folder = home() / "Documents" / "TavelBrook Patterns";
  // Fields of the wrong type do not fail the call: the number 7 as pattern and the string as tags
  // become empty, and 3 and null drop out of the tag list.
  Reply r = update(R"([
    {"id":"email-1","name":"E-mail","pattern":"\\w+@\\w+","tags":["a",3,"b",null]},
    {"name":"first without id"},
    {"name":"second without id","pattern":7,"tags":"not a list"},
    "not an object",
    {"id":"dup","name":"one"},
    {"id":"dup","name":"two"}
  ])");
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_TRUE(r.value.is_null());
  // Six records give three files: both "dup" records share a stem, and the two without an id and
  // the bare string all land in unknown.txt.
  EXPECT_EQ(listing(folder), (std::vector<std::string>{"dup.txt", "email-1.txt", "unknown.txt"}));
  EXPECT_EQ(read(folder / "email-1.txt"), "TavelBrook Pattern: E-mail\nRegex: \\w+@\\w+\nTags: a, b\n");
  // The last record with a stem wins; an element that is not an object is a
  // record without keys, so it is written as unknown.txt with empty lines.
  EXPECT_EQ(read(folder / "dup.txt"), "TavelBrook Pattern: two\nRegex: \nTags: \n");
  EXPECT_EQ(read(folder / "unknown.txt"), "TavelBrook Pattern: \nRegex: \nTags: \n");

  // Everything from before goes, whatever it was.
  write(folder / "stale" / "deep.txt", "x");
  r = update("[]");
  ASSERT_TRUE(r.ok) << r.value;
  // An empty list still leaves the folder itself in place.
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(SpotlightIndex, StemsThatCannotNameAFileAreSkipped) {
  const fs::path folder = home() / "Documents" / "TavelBrook Patterns";
  struct Case {
    const char* name;
    // The stem without ".txt"; the limit of 128 bytes applies to this part.
    std::string id;
    bool written;
  } cases[] = {
      {"128 bytes", std::string(128, 'a'), true},
      {"129 bytes", std::string(129, 'a'), false},
      {"empty", "", false},
      {"leading dot", ".hidden", false},
      {"leading hyphen and underscore", "-_x", true},
      {"space", "a b", false},
      {"slash", "a/b", false},
      {"dot-dot", "..", false},
      {"diacritic", "caf\xc3\xa9", false},
      {"inner dot", "a.b", false},
  };
  for (const Case& c : cases) {
    Reply r = update(Json::array({Json{{"id", c.id}}}).dump());
    // A skipped record is not an error; the call still succeeds.
    ASSERT_TRUE(r.ok) << c.name << r.value;
    // Each call rebuilds the folder, so files of earlier cases cannot show up here.
    EXPECT_EQ(listing(folder), c.written ? std::vector<std::string>{c.id + ".txt"}
                                         : std::vector<std::string>{})
        << c.name;
  }
}

TEST_F(SpotlightIndex, FolderThatIsALinkIsLeftAlone) {
  write(outside() / "kept.txt", "kept");
  fs::create_directories(home() / "Documents");
  // Here the patterns folder itself is the link, and it is refused wherever it leads; a link one
  // level higher, at Documents, is judged by its target in the tests below.
  fs::create_directory_symlink(outside(), home() / "Documents" / "TavelBrook Patterns");
  Reply r = update(R"([{"id":"a"}])");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, Json("Patterns directory is a symlink \u2014 refusing to operate on it"));
  EXPECT_EQ(listing(outside()), std::vector<std::string>{"kept.txt"});
}

// A Documents folder that leads out of the home folder: the folder there is
// neither emptied nor written.
TEST_F(SpotlightIndex, FolderOutsideHomeIsNeitherDeletedNorWritten) {
  // Creates the target folder beforehand, so the path through the link already exists when the
  // command runs.
  write(outside() / "TavelBrook Patterns" / "kept.txt", "kept");
  fs::create_directory_symlink(outside(), home() / "Documents");
  Reply r = update(R"([{"id":"a"}])");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, Json("Patterns directory canonicalizes outside HOME \u2014 refusing to write"));
  EXPECT_EQ(listing(outside() / "TavelBrook Patterns"), std::vector<std::string>{"kept.txt"});

  // Not yet there: it is not written either (an empty folder may be left).
  fs::remove_all(outside() / "TavelBrook Patterns");
  r = update(R"([{"id":"a"}])");
  EXPECT_EQ(r.value, Json("Patterns directory canonicalizes outside HOME \u2014 refusing to write"));
  // Looks for the record's file and not for the folder, which may have been created before the
  // refusal.
  EXPECT_FALSE(fs::exists(outside() / "TavelBrook Patterns" / "a.txt"));
}

TEST_F(SpotlightIndex, DocumentsLinkInsideHomeIsFollowed) {
  fs::create_directories(home() / "Sync" / "Docs");
  fs::create_directory_symlink(home() / "Sync" / "Docs", home() / "Documents");
  ASSERT_TRUE(update(R"([{"id":"a","name":"n"}])").ok);
  // Read through the real path, which shows that the file landed behind the link and that
  // Documents was not replaced by a new folder.
  EXPECT_EQ(read(home() / "Sync" / "Docs" / "TavelBrook Patterns" / "a.txt"),
            "TavelBrook Pattern: n\nRegex: \nTags: \n");
}

TEST_F(SpotlightIndex, HomeVariable) {
  ::unsetenv("HOME");
  // TearDown() restores HOME from the value saved in SetUp(), so the change does not reach other
  // tests.
  EXPECT_EQ(update("[]").value, Json("environment variable not found"));
}

TEST_F(SpotlightIndex, ArgumentMustBeAList) {
  // Calls invoke() directly, because update() would parse its text as JSON first.
  Reply r = testing::TempHome::invoke("update_spotlight_index", {{"patterns", "x"}});
  EXPECT_EQ(r.value, Json("invalid args `patterns` for command `update_spotlight_index`: invalid "
                          "type: string \"x\", expected a sequence"));
  // SetUp() creates no Documents folder, so its absence shows that the argument was rejected
  // before anything was written.
  EXPECT_FALSE(fs::exists(home() / "Documents"));
}

}  // namespace
}  // namespace tb
