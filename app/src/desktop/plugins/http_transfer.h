// One HTTP exchange over libcurl, for the page's HTTP client and the updater.
// Every URL, the first and each redirect target, passes `allowed` before any
// byte goes out; redirects are followed here, one checked hop at a time.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"

namespace tb::desktop {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HeaderList headers;
  std::optional<std::string> body;
  // The whole exchange, every redirect hop included; local AI servers can be
  // slow. A peer that accepts the request and never answers is given up
  // after this long, so no abandoned request waits for ever.
  long timeout_ms = 300000;
  std::size_t max_body = 64u << 20;
  int max_redirects = 5;
};

struct HttpResponse {
  long status = 0;
  std::string status_text;
  std::string url;  // after redirects
  HeaderList headers;
  std::string body;
};

// Why an exchange failed. `network` marks the failures a browser's fetch
// reports as a network error: the peer could not be reached or the
// connection broke; the page tells the user so in its own words.
// `timed_out` marks an exchange that outlived the request's time-out.
struct HttpFailure {
  std::string message;
  bool network = false;
  bool timed_out = false;
};

using UrlCheck = std::function<bool(const std::string& url)>;

// The refusal text for a URL outside the scope.
std::string url_not_allowed(const std::string& url);

// `cancel`, when given and set, aborts the transfer ("request cancelled"),
// also while it waits on a silent peer: curl asks about once a second.
Result<HttpResponse, HttpFailure> http_transfer(const HttpRequest& request, const UrlCheck& allowed,
                                                const std::atomic<bool>* cancel = nullptr);

}  // namespace tb::desktop
