#include "main/configuration.h"

namespace tb {

BuiltInConfiguration build_configuration() {
  BuiltInConfiguration c;
  c.product_name = "TavelBrook";
  c.version = "0.0.26";
  c.identifier = "com.tavelbrook.app";
  c.window = {"main", "index.html", "TavelBrook", 1200, 800, 960, 700, false, true, 18, 28};
  c.content_security_policy =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data: blob:; connect-src 'self'; media-src 'self' blob:; "
      "font-src 'self' data:; object-src 'none'; frame-ancestors 'none'";
  c.deep_link_scheme = "tavelbrook";
  return c;
}

bool scope_allows(const std::vector<ScopeEntry>&, const std::string&) { return false; }

std::optional<Grant> find_grant(const BuiltInConfiguration&, const std::string&, const std::string&,
                                const std::string&) {
  return std::nullopt;
}

}  // namespace tb
