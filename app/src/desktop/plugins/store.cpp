// The key-value store group: the page's files in the data folder, saved on
// request and once more when the window closes.
#include "desktop/plugins/plugins.h"
#include "desktop/plugins/store_files.h"

namespace tb::desktop {

namespace {

class StorePlugin : public Plugin {
 public:
  explicit StorePlugin(PluginHost& host) : host_(host) {}
  const char* group() const override { return "store"; }

  void handle(const std::string& command, const Json& args, ReplyFn reply) override {
    reply(files().handle(command, args));
  }

  void window_closing(GtkWindow*) override {
    std::lock_guard lock(mutex_);
    if (files_) files_->save_all();
  }

 private:
  StoreFiles& files() {
    std::lock_guard lock(mutex_);
    if (!files_) files_ = std::make_unique<StoreFiles>(host_.data_dir());
    return *files_;
  }

  PluginHost& host_;
  std::mutex mutex_;
  std::unique_ptr<StoreFiles> files_;
};

}  // namespace

std::unique_ptr<Plugin> make_store_plugin(PluginHost& host) { return std::make_unique<StorePlugin>(host); }

}  // namespace tb::desktop
