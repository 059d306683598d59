#include "commands/filesystem/grep_files.h"

#include <dirent.h>

#include "temp_home.h"

namespace tb {
namespace {

namespace fs = testing::fs;
using GrepFiles = testing::TempHome;

Reply grep(const fs::path& dir, const std::string& pattern, const std::string& flags = "") {
  return testing::TempHome::invoke(
      "grep_files", {{"directory", dir.string()}, {"pattern", pattern}, {"flags", flags}});
}

// "FILE-BELOW-ROOT:LINE:CONTENT" per result, in order.
std::vector<std::string> hits(const Reply& r, const fs::path& root) {
  std::vector<std::string> out;
  if (!r.ok) return {"error " + dump_json(r.value)};
  const std::string prefix = root.string() + "/";
  for (const Json& g : r.value) {
    std::string file = g["file"].get<std::string>();
    if (file.rfind(prefix, 0) == 0) file = file.substr(prefix.size());
    out.push_back(file + ":" + std::to_string(g["line"].get<int>()) + ":" +
                  g["content"].get<std::string>());
  }
  return out;
}

using Hits = std::vector<std::string>;

TEST_F(GrepFiles, LinesFlagsAndLineEnds) {
  write(home() / "proj" / "a.txt", "Alpha\r\nbeta\nALPHA beta\n");
  write(home() / "proj" / ".hidden" / "b.txt", "alpha at the end");
  write(home() / "proj" / "empty.txt", "");
  Reply r = grep(home() / "proj", "^alpha", "gi");
  ASSERT_TRUE(r.ok) << r.value;
  Hits found = hits(r, home() / "proj");
  std::sort(found.begin(), found.end());
  // i takes effect and g is ignored; no carriage return stays on a line; a
  // file in a hidden folder is searched; the final line without a line feed
  // counts.
  EXPECT_EQ(found, (Hits{".hidden/b.txt:1:alpha at the end", "a.txt:1:Alpha", "a.txt:3:ALPHA beta"}));
  // The keys, in order.
  EXPECT_EQ(dump_json(grep(home() / "proj" / ".." / "proj", "beta$").value[0]),
            "{\"file\":\"" + (home() / "proj" / "a.txt").string() + "\",\"line\":2,\"content\":\"beta\"}");

  // x and i reach the engine as inline flags; an unknown letter is dropped.
  EXPECT_EQ(hits(grep(home() / "proj", "a l p h a$", "xq"), home() / "proj"), Hits{});
  EXPECT_EQ(hits(grep(home() / "proj", "B E T A$", "xi"), home() / "proj").size(), 2u);
}

TEST_F(GrepFiles, Failures) {
  write(outside() / "a.txt", "x");
  struct Case {
    std::string name;
    fs::path dir;
    std::string pattern, expected;
  } cases[] = {
      {"outside", outside(), "x",
       R"j({"kind":"Other","message":"Path is outside the allowed user-home root"})j"},
      {"missing", home() / "nope", "x",
       R"j({"kind":"Other","message":"Path not found or not accessible: No such file or directory (os error 2)"})j"},
      {"bad pattern", home(), "(",
       R"j({"kind":"InvalidPattern","message":"Opening parenthesis without closing parenthesis"})j"},
  };
  for (const Case& c : cases) {
    Reply r = grep(c.dir, c.pattern);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(dump_json(r.value), c.expected) << c.name;
  }
}

TEST_F(GrepFiles, LongLinesAreCutOnACharacterBoundary) {
  const std::string two_byte = "\xc3\xa9";  // é
  struct Case {
    const char* name;
    std::string line, content;
  } cases[] = {
      {"500 bytes stay whole", std::string(500, 'a'), std::string(500, 'a')},
      {"501 ASCII bytes", std::string(501, 'a'), std::string(500, 'a') + "..."},
      {"600 ASCII bytes", std::string(600, 'a'), std::string(500, 'a') + "..."},
      {"character straddling 500", std::string(499, 'a') + two_byte,
       std::string(499, 'a') + "..."},
      {"character ending at 500", std::string(498, 'a') + two_byte + "b",
       std::string(498, 'a') + two_byte + "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(cut_long_line(c.line), c.content) << c.name;

  write(home() / "long.txt", std::string(600, 'z') + "\n");
  Reply r = grep(home(), "z");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.value.size(), 1u);
  EXPECT_EQ(r.value[0]["content"].get<std::string>().size(), 503u);
}

TEST_F(GrepFiles, FilesThatAreSkipped) {
  write(home() / "d" / "exact.txt", std::string(999'999, 'x') + "\n");     // 1,000,000 bytes
  write(home() / "d" / "over.txt", std::string(1'000'000, 'x') + "\n");    // 1,000,001 bytes
  write(home() / "d" / "binary.txt", "x\xff\n");
  write(home() / "d" / "fine.txt", "xx\n");
  Hits found = hits(grep(home() / "d", "^x+$"), home() / "d");
  std::sort(found.begin(), found.end());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].substr(0, 16), "exact.txt:1:xxxx");
  EXPECT_EQ(found[1], "fine.txt:1:xx");
}

TEST_F(GrepFiles, LinksAndNames) {
  write(home() / "data" / "real.txt", "needle\n");
  write(home() / "elsewhere" / "inside.txt", "needle inside\n");
  write(outside() / "secret.txt", "needle outside\n");
  fs::create_directory_symlink(home() / "elsewhere", home() / "data" / "dir-link");
  fs::create_symlink(home() / "elsewhere" / "inside.txt", home() / "data" / "file-link.txt");
  fs::create_symlink(outside() / "secret.txt", home() / "data" / "out-link.txt");
  fs::create_directory_symlink(outside(), home() / "data" / "out-dir");
  write(home() / "data" / "bad-\xff-name.txt", "needle\n");
  // The folder given is entered even when it is a link; results name it as
  // it was given.
  fs::create_directory_symlink(home() / "data", home() / "data-link");

  Hits found = hits(grep(home() / "data-link", "needle"), home() / "data-link");
  std::sort(found.begin(), found.end());
  // A link to a file in the home folder is searched; links to folders are not
  // entered; a link to a file outside the home folder is not read; a name that
  // is not UTF-8 is shown with a replacement character.
  EXPECT_EQ(found, (Hits{"bad-\xef\xbf\xbd-name.txt:1:needle", "file-link.txt:1:needle inside",
                         "real.txt:1:needle"}));
}

TEST_F(GrepFiles, HitsAreNamedBelowTheFolderAsGiven) {
  write(home() / "proj" / "src" / "a.txt", "foo\n");
  // A home folder reached through a link, as where /home links to /var/home.
  const fs::path home_link = home().parent_path() / "home-link";
  fs::create_directory_symlink(home(), home_link);
  ::setenv("HOME", home_link.c_str(), 1);
  struct Case {
    const char* name;
    std::string directory, file;
  } cases[] = {
      {"through the linked home", (home_link / "proj").string(), (home_link / "proj" / "src" / "a.txt").string()},
      {"with slashes to spare", home_link.string() + "//proj/./", (home_link / "proj" / "src" / "a.txt").string()},
      {"canonical", (home() / "proj").string(), (home() / "proj" / "src" / "a.txt").string()},
      // ".." is read by the file system, through links: only the canonical path is sure.
      {"with ..", (home_link / "proj" / "src" / "..").string(), (home() / "proj" / "src" / "a.txt").string()},
      {"a file", (home_link / "proj" / "src" / "a.txt").string(), (home_link / "proj" / "src" / "a.txt").string()},
  };
  for (const Case& c : cases) {
    Reply r = testing::TempHome::invoke("grep_files", {{"directory", c.directory}, {"pattern", "foo"}, {"flags", ""}});
    ASSERT_TRUE(r.ok) << c.name << " " << r.value;
    ASSERT_EQ(r.value.size(), 1u) << c.name;
    EXPECT_EQ(r.value[0]["file"].get<std::string>(), c.file) << c.name;
  }
}

TEST_F(GrepFiles, AFileGivenAsTheFolderIsSearchedAlone) {
  write(home() / "one.txt", "a\nb\n");
  EXPECT_EQ(hits(grep(home() / "one.txt", "b"), home()), Hits{"one.txt:2:b"});
}

TEST_F(GrepFiles, DepthLimit) {
  fs::path dir = home() / "top";
  for (int depth = 1; depth <= 11; ++depth) {
    write(dir / ("level" + std::to_string(depth) + ".txt"), "found\n");
    dir /= "d";
  }
  Hits found = hits(grep(home() / "top", "found"), home() / "top");
  // The files at depths 1 to 10 only.
  ASSERT_EQ(found.size(), 10u);
  for (const std::string& h : found) EXPECT_EQ(h.find("level11"), std::string::npos) << h;
}

TEST_F(GrepFiles, AnEngineFailureOnALineIsNoMatch) {
  write(home() / "f.txt", std::string(30, 'a') + "c\nok\n");
  EXPECT_EQ(hits(grep(home(), "(a+)+(?=c)\\1|^ok$"), home()), Hits{"f.txt:2:ok"});
}

TEST_F(GrepFiles, ResultLimitKeepsWalkOrder) {
  std::string many;
  for (int k = 1; k <= 300; ++k) many += "hit " + std::to_string(k) + "\n";
  write(home() / "r" / "many.txt", many);
  Hits found = hits(grep(home() / "r", "hit"), home() / "r");
  ASSERT_EQ(found.size(), 200u);
  EXPECT_EQ(found.front(), "many.txt:1:hit 1");
  EXPECT_EQ(found.back(), "many.txt:200:hit 200");
}

// Regular files of a folder in the order the file system lists them.
std::vector<std::string> listed_files(const fs::path& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  while (const dirent* e = ::readdir(d)) {
    if (e->d_type == DT_REG) names.push_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

TEST_F(GrepFiles, FileLimitStopsAfter500Files) {
  // The matches are placed once the listing order is known: the 500th file
  // listed is searched, the 501st is not.
  const fs::path dir = home() / "files";
  for (int k = 0; k < 700; ++k) write(dir / ("f" + std::to_string(k) + ".txt"), "miss\n");
  const std::vector<std::string> order = listed_files(dir);
  ASSERT_EQ(order.size(), 700u);
  for (std::size_t position : {0, 250, 499, 500, 650}) write(dir / order[position], "hit\n");
  Hits found = hits(grep(dir, "^hit$"), dir);
  EXPECT_EQ(found, (Hits{order[0] + ":1:hit", order[250] + ":1:hit", order[499] + ":1:hit"}));
}

TEST_F(GrepFiles, ByteLimitStopsAfter50MillionBytes) {
  // 60 files of exactly 1,000,000 bytes, one match each: the search stops
  // once 50 files have been read.
  const std::string filler = std::string(99'999, 'y') + "\n";
  std::string content = "hit\n";
  while (content.size() + filler.size() <= 1'000'000) content += filler;
  content += std::string(1'000'000 - content.size() - 1, 'y') + "\n";
  ASSERT_EQ(content.size(), 1'000'000u);
  for (int k = 0; k < 60; ++k) write(home() / "big" / ("f" + std::to_string(k)), content);
  Reply r = grep(home() / "big", "^hit$");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value.size(), 50u);
}

}  // namespace
}  // namespace tb
