// The update manifest served at the updater endpoint:
//   {"version": "0.1.0", "notes": "...", "pub_date": "2025-01-31T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "..."}}}
// A top-level "url" and "signature" serve every platform. "signature" holds
// the minisign signature file (its text or the base64 of it), or an https
// address from which to fetch that file.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/result.h"

namespace tb::desktop {

struct UpdateOffer {
  std::string version;
  std::string notes;
  std::string date;
  std::string url;
  std::string signature;  // may be empty: such an update is refused at download
};

// This build's platform key, e.g. "linux-x86_64".
std::string update_platform();

// nullopt when the manifest offers nothing newer than `current`; an error
// text for a manifest that cannot be read.
Result<std::optional<UpdateOffer>, std::string> read_update_manifest(const std::string& text,
                                                                     const std::string& current,
                                                                     const std::string& platform);

// Checks `data` against `signature` with the configured public key (base64
// of the minisign public-key file); nullopt when it verifies.
std::optional<std::string> check_update_signature(const std::string& public_key, const std::string& signature,
                                                  const std::string& data);

// Fetches the offered update (and its signature, when the manifest gives an
// address for it) through `get` and returns the bytes only when they verify;
// https addresses only. `get` answers a URL with its body or an error text.
using UpdateGetter = std::function<Result<std::string, std::string>(const std::string& url, std::size_t max)>;
struct VerifiedUpdate {
  std::string data;
  std::string signature;
};
Result<VerifiedUpdate, std::string> fetch_verified_update(const UpdateOffer& offer, const std::string& public_key,
                                                          const UpdateGetter& get);

}  // namespace tb::desktop
