// A throw-away home folder for tests of the file commands: HOME points at a
// fresh folder for the test's lifetime (never at the real home), and small
// helpers build trees inside it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/json.h"
#include "main/dispatcher.h"

namespace tb::testing {

namespace fs = std::filesystem;

class TempHome : public ::testing::Test {
 public:
  static void write(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static Reply invoke(const std::string& command, Json args) {
    std::optional<Reply> r = invoke_blocking(InvokeCall{command, std::move(args), nullptr});
    EXPECT_TRUE(r.has_value()) << command;
    return r.value_or(Reply{false, Json("command not found")});
  }

 protected:
  void SetUp() override {
    if (const char* h = std::getenv("HOME")) saved_home_ = h;
    std::string tmpl = (fs::temp_directory_path() / "tb-home-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    // Canonical, so expected paths can be written from it directly.
    base_ = fs::canonical(tmpl);
    home_ = base_ / "home";
    outside_ = base_ / "outside";
    fs::create_directories(home_);
    fs::create_directories(outside_);
    ::setenv("HOME", home_.c_str(), 1);
  }

  void TearDown() override {
    if (saved_home_) {
      ::setenv("HOME", saved_home_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    std::error_code ec;
    fs::permissions(base_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(base_, ec);
  }

  const fs::path& home() const { return home_; }
  const fs::path& outside() const { return outside_; }

 private:
  std::optional<std::string> saved_home_;
  fs::path base_;
  fs::path home_;
  fs::path outside_;
};

}  // namespace tb::testing
