// Serving the interface from the embedded asset table through the app's own
// URI scheme, with the content-security policy on every response.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "main/configuration.h"

namespace tb::desktop {

inline constexpr const char* kAppScheme = "tb-app";
// The app's one origin; every page and command call must come from it.
inline constexpr const char* kAppOrigin = "tb-app://app";

// "tb-app://app/" + page
std::string app_url(std::string_view page);
// Whether `uri` belongs to the app's own origin.
bool is_app_uri(std::string_view uri);

// The policy for one served file: for HTML pages the hashes of all script
// files and of the page's inline scripts join `script-src`.
std::string content_security_policy_for(const std::string& base_policy, std::string_view path);

// Registers the scheme on `context`. `config` must outlive the context.
void register_app_scheme(WebKitWebContext* context, const BuiltInConfiguration& config);

}  // namespace tb::desktop
