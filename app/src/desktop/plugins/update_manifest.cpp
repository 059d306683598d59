/*
 * Turns a release manifest's text into an offer, and an offer into bytes whose signature has been
 * checked. read_update_manifest works on text alone and picks the version, address and signature
 * for one platform; fetch_verified_update takes that offer and reaches the network only through
 * the getter it is given. A VerifiedUpdate carries the signature beside the data, so
 * check_update_signature can be run on the pair again later. Failures come back as error texts.
 */
#include "desktop/plugins/update_manifest.h"

#include "desktop/plugins/minisign.h"
#include "main/configuration.h"

namespace tb::desktop {

std::string update_platform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

Result<std::optional<UpdateOffer>, std::string> read_update_manifest(const std::string& text,
                                                                     const std::string& current,
                                                                     const std::string& platform) {
  // With exceptions turned off, a syntax error yields a discarded value, which the next line
  // tests.
  Json m = Json::parse(text, nullptr, false);
  if (m.is_discarded() || !m.is_object()) return Err(std::string("the update manifest is not a JSON object"));
  // A missing key and a value that is not a string both read as empty, so the checks below test
  // only for empty.
  auto str = [](const Json& obj, const char* key) -> std::string {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  UpdateOffer offer;
  offer.version = str(m, "version");
  // One leading v is dropped, so "v1.2.0" is compared and reported as "1.2.0".
  if (!offer.version.empty() && (offer.version[0] == 'v' || offer.version[0] == 'V')) offer.version.erase(0, 1);
  auto offered = parse_semver(offer.version);
  if (!offered) return Err("the update manifest's version is not a semantic version: " + offer.version);
  auto running = parse_semver(current);
  // An equal version is no update. When `current` does not parse, the comparison is skipped and
  // the manifest's version is offered.
  if (running && !(*running < *offered)) return std::optional<UpdateOffer>{};
  offer.notes = str(m, "notes");
  offer.date = str(m, "pub_date");
  const Json* source = &m;
  if (auto p = m.find("platforms"); p != m.end() && p->is_object()) {
    auto entry = p->find(platform);
    if (entry == p->end() || !entry->is_object()) {
      if (str(m, "url").empty()) return Err("the update offers no build for " + platform);
    } else {
      // Address and signature are read from the same object, so a platform's own address is never
      // paired with the top-level signature.
      source = &*entry;
    }
  }
  offer.url = str(*source, "url");
  offer.signature = str(*source, "signature");
  if (offer.url.empty()) return Err(std::string("the update manifest gives no download address"));
  return std::optional<UpdateOffer>{std::move(offer)};
}

std::optional<std::string> check_update_signature(const std::string& public_key, const std::string& signature,
                                                  const std::string& data) {
  auto key = parse_minisign_public_key(public_key);
  if (!key) return key.error();
  return verify_minisign(key.value(), signature, data);
}

Result<VerifiedUpdate, std::string> fetch_verified_update(const UpdateOffer& offer, const std::string& public_key,
                                                          const UpdateGetter& get) {
  auto https = [](const std::string& url) { return url.rfind("https://", 0) == 0; };
  if (!https(offer.url)) return Err(std::string("the update address is not an https address"));
  std::string signature = offer.signature;
  if (https(signature)) {
    // The limit is 64 KiB, as a signature file is a few lines of text.
    auto fetched = get(signature, 64u << 10);
    if (!fetched) return Err("cannot fetch the update signature: " + fetched.error());
    signature = std::move(fetched.value());
  }
  // Tested before the large download, so an update without a signature costs no transfer.
  if (signature.find_first_not_of(" \r\n\t") == std::string::npos)
    return Err(std::string("update refused: the update carries no signature"));
  auto data = get(offer.url, 512u << 20);
  if (!data) return Err(std::move(data.error()));
  if (auto err = check_update_signature(public_key, signature, data.value())) return Err("update refused: " + *err);
  return VerifiedUpdate{std::move(data.value()), std::move(signature)};
}

}  // namespace tb::desktop
