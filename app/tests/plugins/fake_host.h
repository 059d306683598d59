// A stand-in for the desktop layer: runs main-loop work at once, records the
// events sent to the page, and keeps its folders in a temporary directory.
#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/plugins/plugin.h"

namespace tb::desktop::testing {

class FakeHost : public PluginHost {
 public:
  explicit FakeHost(std::filesystem::path root) : root_(std::move(root)), config_(build_configuration()) {}
  const BuiltInConfiguration& configuration() const override { return config_; }
  GtkWindow* main_window() const override { return window; }
  void run_on_main(std::function<void()> work) override { work(); }
  void emit(const std::string& event, const Json& payload) override { events.emplace_back(event, payload); }
  std::filesystem::path config_dir() const override { return root_ / "config"; }
  std::filesystem::path data_dir() const override { return root_ / "data"; }

  GtkWindow* window = nullptr;
  std::vector<std::pair<std::string, Json>> events;

 private:
  std::filesystem::path root_;
  BuiltInConfiguration config_;
};

// A fresh empty folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tb-plugins-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Calls a plug-in command and waits for its reply, which may come from
// another thread; a call that gives none within a minute reads "no reply".
inline Reply call(Plugin& plugin, const std::string& command, const Json& args = Json::object()) {
  auto answer = std::make_shared<std::promise<Reply>>();
  std::future<Reply> reply = answer->get_future();
  plugin.handle(command, args, [answer](Reply r) { answer->set_value(std::move(r)); });
  if (reply.wait_for(std::chrono::minutes(1)) != std::future_status::ready) return Reply{false, Json("no reply")};
  return reply.get();
}

}  // namespace tb::desktop::testing
