// grep_files next to `grep -rE` on the same files: builds a tree of about
// 200 MB in the folder it is given (which must lie in the home folder, as the
// command is confined to it), then times both, alternating, and prints the
// medians and their ratio per pattern.
//
// Like with like: grep_files reads at most 500 files, 50,000,000 bytes and
// files of at most 1,000,000 bytes, and stops at 200 results. The tree holds
// 480 text files of about 100 KB (48 MB, all below every cap, so grep_files
// reads each of them) among 75 files of 2 MB, which grep_files skips by their
// size without reading them. grep is handed exactly the small files. The
// patterns match a few dozen lines, so the result cap never ends a search
// early, and both must report the same number of lines. `grep -rnE`, which
// counts lines as grep_files does, is timed beside them for reference.
//
// usage: tavelbrook-grep-bench FOLDER [ROUNDS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "commands/filesystem/grep_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSmallFiles = 480;
constexpr std::size_t kSmallFileBytes = 100'000;
constexpr int kLargeFiles = 75;
constexpr std::size_t kLargeFileBytes = 2'000'000;
constexpr int kPlanted = 40;  // lines holding a match, spread over the small files

const char* const kWords[] = {
    "int", "return", "const", "static", "value", "result", "buffer", "index", "count", "name",
    "error", "string", "vector", "file", "line", "size_t", "struct", "if", "else", "for",
    "while", "auto", "void", "true", "false", "nullptr", "std::move", "begin", "end", "data",
    "=", "==", "+=", "->", "(", ")", "{", "}", ";", "//", "é", "naïve", "0", "42", "x", "y",
};

std::string text_file(std::mt19937& random, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 128);
  while (out.size() < bytes) {
    const int indent = static_cast<int>(random() % 4) * 2;
    out.append(static_cast<std::size_t>(indent), ' ');
    const int words = 3 + static_cast<int>(random() % 10);
    for (int w = 0; w < words; ++w) {
      if (w > 0) out += ' ';
      out += kWords[random() % std::size(kWords)];
    }
    out += '\n';
  }
  return out;
}

// The tree and the list of files grep_files reads in it.
std::vector<std::string> build_tree(const fs::path& root) {
  std::mt19937 random(20261217);
  std::vector<std::string> small;
  for (int k = 0; k < kSmallFiles; ++k) {
    const fs::path dir = root / ("module" + std::to_string(k % 12)) / ("part" + std::to_string(k % 5));
    fs::create_directories(dir);
    std::string text = text_file(random, kSmallFileBytes);
    if (k % (kSmallFiles / kPlanted) == 0) {
      // One planted line, in the middle of the file, for each pattern.
      const std::size_t at = text.find('\n', text.size() / 2) + 1;
      text.insert(at, "  call(quuxfrobnicate, zorp" + std::to_string(k) + "frob);\n");
    }
    const fs::path file = dir / ("source" + std::to_string(k) + ".txt");
    std::ofstream(file, std::ios::binary) << text;
    small.push_back(file.string());
  }
  for (int k = 0; k < kLargeFiles; ++k) {
    const fs::path dir = root / ("module" + std::to_string(k % 12)) / "data";
    fs::create_directories(dir);
    std::ofstream(dir / ("large" + std::to_string(k) + ".log"), std::ios::binary)
        << text_file(random, kLargeFileBytes);
  }
  return small;
}

// The lines grep printed, or -1 when it failed.
long run_grep(const char* options, const std::string& pattern,
              const std::vector<std::string>& files, const std::string& out_path) {
  std::vector<std::string> args = {"/usr/bin/grep", options, "-e", pattern, "--"};
  args.insert(args.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Output to a real file: grep stops at the first match when it writes to
  // /dev/null.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  std::ifstream in(out_path);
  return static_cast<long>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [ROUNDS]\n", argv[0]);
    return 2;
  }
  const fs::path root = fs::canonical(argv[1]);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
  ::setenv("LC_ALL", "C.UTF-8", 1);

  const fs::path tree = root / "tree";
  std::printf("building the tree in %s ...\n", tree.c_str());
  const std::vector<std::string> small = build_tree(tree);
  std::uintmax_t total = 0, read = 0;
  for (const auto& e : fs::recursive_directory_iterator(tree)) {
    if (e.is_regular_file()) total += e.file_size();
  }
  for (const std::string& f : small) read += fs::file_size(f);
  std::printf("tree %.0f MB; grep_files reads %zu files, %.1f MB\n", total / 1e6, small.size(),
              read / 1e6);
  const std::string out_path = (root / "grep.out").string();

  // grep is given a pattern of its own where it lacks the syntax, one that
  // matches the same lines.
  struct Case {
    const char* name;
    const char* pattern;
    const char* grep_pattern;
  } cases[] = {
      {"literal", "quuxfrobnicate", "quuxfrobnicate"},
      {"regex", "zorp[0-9]+frob", "zorp[0-9]+frob"},
      // Unicode word boundaries send the engine off its fastest path on text
      // that is not all ASCII (the tree has some).
      {"word", "\\bzorp[0-9]+frob\\b", "\\bzorp[0-9]+frob\\b"},
      // Look-behind needs the backtracking machine.
      {"look", "(?<=, )zorp[0-9]+frob", ", zorp[0-9]+frob"},
  };
  int failures = 0;
  for (const Case& c : cases) {
    std::vector<double> ours, plain, numbered;
    long our_lines = 0, plain_lines = 0, numbered_lines = 0;
    auto timed = [](std::vector<double>& times, const auto& run) {
      const auto t0 = Clock::now();
      run();
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    };
    auto round = [&](bool ours_first) {
      auto run_ours = [&] {
        timed(ours, [&] {
          auto results = tb::grep_files(tree.string(), c.pattern, "");
          our_lines = results ? static_cast<long>(results.value().size()) : -1;
        });
      };
      if (ours_first) run_ours();
      timed(plain, [&] { plain_lines = run_grep("-rE", c.grep_pattern, small, out_path); });
      timed(numbered, [&] { numbered_lines = run_grep("-rnE", c.grep_pattern, small, out_path); });
      if (!ours_first) run_ours();
    };
    // One untimed round warms the page cache.
    round(true);
    ours.clear();
    plain.clear();
    numbered.clear();
    for (int r = 0; r < rounds; ++r) round(r % 2 == 0);
    const double a = median(ours), b = median(plain), n = median(numbered);
    std::printf("%-8s /%s/\n  grep_files %7.1f ms  grep -rE %7.1f ms  ratio %.2f   "
                "(grep -rnE %7.1f ms, ratio %.2f; %ld lines)\n",
                c.name, c.pattern, a, b, a / b, n, a / n, our_lines);
    if (our_lines != plain_lines || our_lines != numbered_lines || our_lines <= 0 ||
        our_lines >= 200) {
      std::printf("  the searches did not report the same number of lines (%ld, %ld, %ld), or the "
                  "result cap was reached\n", our_lines, plain_lines, numbered_lines);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
