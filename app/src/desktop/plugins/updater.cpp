// The updater group. Nothing downloaded is kept, let alone installed, unless
// its minisign signature verifies against the public key compiled into the
// configuration; the manifest and the update are fetched over HTTPS only.
//
//   check -> null (up to date) | {version, currentVersion, notes, date}
//   download -> null            (fetch and verify the offer of the last check)
//   install -> {path, replaced}  (install the verified download)
//   download_and_install -> {path, replaced}
//
// Each step waits on the release server on a thread of its own, for a bounded
// time.
//
// Installing replaces the running AppImage when the program runs as one
// ($APPIMAGE); otherwise the verified file is placed in the data folder's
// "updates" folder for the package manager or the user to pick up, and
// `replaced` is false so the page does not claim an installation.
#include <cstdlib>
#include <mutex>

#include "desktop/plugins/http_transfer.h"
#include "desktop/plugins/plugins.h"
#include "desktop/plugins/support.h"
#include "desktop/plugins/update_manifest.h"

namespace tb::desktop {

namespace {

bool https(const std::string& url) { return url.rfind("https://", 0) == 0; }

constexpr std::size_t kSmallFile = 1u << 20;

class UpdaterPlugin : public Plugin {
 public:
  explicit UpdaterPlugin(PluginHost& host) : host_(host) {}
  const char* group() const override { return "updater"; }

  void handle(const std::string& command, const Json&, ReplyFn reply) override {
    run_on_own_thread([this, command, reply = std::move(reply)] { reply(step(command)); });
  }

 private:
  Reply step(const std::string& command) {
    // One updater step at a time: a second click waits for the first.
    std::lock_guard lock(mutex_);
    if (!host_.configuration().updater.active) return fail("the updater is not active");
    if (command == "check") return check();
    if (command == "download") return download();
    if (command == "install") return install();
    if (command == "download_and_install") {
      Reply r = download();
      return r.ok ? install() : r;
    }
    return fail("updater." + command + " not allowed");
  }

  Result<std::string, std::string> get(const std::string& url, std::size_t max) {
    HttpRequest request;
    request.url = url;
    request.max_body = max;
    // A stalled release server ends the step: the manifest and a signature
    // are small, the update itself may take a slow line a while.
    request.timeout_ms = max <= kSmallFile ? 30'000 : 30 * 60'000;
    auto result = http_transfer(request, https);
    if (!result) return Err(result.error().message);
    if (result.value().status != 200)
      return Err("fetching " + url + " answered with status " + std::to_string(result.value().status));
    return std::move(result.value().body);
  }

  Reply check() {
    const auto& config = host_.configuration();
    if (config.updater.endpoints.empty()) return fail("no update endpoint is configured");
    auto manifest = get(config.updater.endpoints.front(), kSmallFile);
    if (!manifest) return fail(manifest.error());
    auto offer = read_update_manifest(manifest.value(), config.version, update_platform());
    if (!offer) return fail(offer.error());
    offer_ = offer.value();
    verified_.reset();
    if (!offer_) return ok();
    return ok(Json{{"version", offer_->version},
                   {"currentVersion", config.version},
                   {"notes", offer_->notes},
                   {"date", offer_->date}});
  }

  Reply download() {
    if (!offer_) return fail("no update to download: check for one first");
    auto update = fetch_verified_update(*offer_, host_.configuration().updater.public_key,
                                        [this](const std::string& url, std::size_t max) { return get(url, max); });
    if (!update) return fail(update.error());
    verified_ = std::move(update.value());
    return ok();
  }

  Reply install() {
    if (!verified_ || !offer_) return fail("no verified update to install: download it first");
    // Checked once more right before the bytes land on disk.
    if (auto err = check_update_signature(host_.configuration().updater.public_key, verified_->signature,
                                          verified_->data))
      return fail("update refused: " + *err);
    std::filesystem::path target;
    const char* appimage = std::getenv("APPIMAGE");
    const bool replaces = appimage && *appimage == '/' && std::filesystem::is_regular_file(appimage);
    if (replaces) {
      target = appimage;
    } else {
      std::string name = offer_->url.substr(offer_->url.find_last_of('/') + 1);
      name = name.substr(0, name.find_first_of("?#"));
      if (name.empty() || name[0] == '.' || name.find("..") != std::string::npos)
        name = "tavelbrook-" + offer_->version;
      target = host_.data_dir() / "updates" / name;
    }
    if (auto err = write_file_atomically(target, verified_->data, 0755)) return fail(*err);
    verified_.reset();
    return ok(Json{{"path", target.string()}, {"replaced", replaces}});
  }

  PluginHost& host_;
  std::mutex mutex_;
  std::optional<UpdateOffer> offer_;
  std::optional<VerifiedUpdate> verified_;
};

}  // namespace

std::unique_ptr<Plugin> make_updater_plugin(PluginHost& host) { return std::make_unique<UpdaterPlugin>(host); }

}  // namespace tb::desktop
