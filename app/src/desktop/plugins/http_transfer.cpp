/*
 * Runs an HTTP exchange on the calling thread, blocking it until the answer is complete or the
 * attempt has failed. Each turn of the hop loop builds a fresh curl handle, gives it the time left
 * of one common deadline, and then returns the response or moves on to the redirect target. The
 * curl callbacks fill that hop's response through a Sink and can stop the transfer by their return
 * value. After a failed transfer the Sink, the cancel flag and the clock are consulted to tell the
 * causes apart.
 */
#include "desktop/plugins/http_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>

namespace tb::desktop {

namespace {

// Transfers may start on several threads at once; call_once makes the later ones wait until the
// library is set up.
void curl_ready() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  HttpResponse* response;
  std::size_t max_body;
  bool too_large = false;
  const std::atomic<bool>* cancel;
};

// Returning less than len makes curl abort with a write error, and too_large records that the
// limit was the cause. A body of exactly max_body bytes still passes.
size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t len = size * n;
  if (sink->response->body.size() + len > sink->max_body) {
    sink->too_large = true;
    return 0;
  }
  sink->response->body.append(data, len);
  return len;
}

// Curl calls this once per header line, line ending included. The blank line that closes the block
// has no colon and is dropped.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t len = size * n;
  std::string line(data, len);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line (after 100 Continue, for instance) starts afresh.
    sink->response->headers.clear();
    auto first = line.find(' ');
    // The reason phrase follows the second space: "HTTP/1.1 404 Not Found" gives "Not Found". A
    // status line without one leaves the text empty.
    auto second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    sink->response->status_text = second == std::string::npos ? "" : line.substr(second + 1);
    return len;
  }
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    // Repeated names stay separate entries in the order received, which matters for Set-Cookie.
    sink->response->headers.emplace_back(line.substr(0, colon), value);
  }
  return len;
}

// A non-zero return aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* sink = static_cast<Sink*>(user);
  return sink->cancel && sink->cancel->load() ? 1 : 0;
}

// A line break would end the header early and start another, and a NUL would cut the C string
// handed to curl.
bool header_safe(const std::string& s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Expects a method already in upper case, as http_transfer passes it.
bool method_safe(const std::string& m) {
  return !m.empty() && m.size() <= 16 &&
         std::all_of(m.begin(), m.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string url_not_allowed(const std::string& url) { return "url not allowed on the configured scope: " + url; }

Result<HttpResponse, HttpFailure> http_transfer(const HttpRequest& request, const UrlCheck& allowed,
                                                const std::atomic<bool>* cancel) {
  curl_ready();
  std::string method = request.method;
  std::transform(method.begin(), method.end(), method.begin(), [](char c) { return std::toupper(c); });
  if (!method_safe(method)) return Err(HttpFailure{"invalid HTTP method: " + request.method});
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || !header_safe(name) || !header_safe(value) || name.find(':') != std::string::npos)
      return Err(HttpFailure{"invalid HTTP header: " + name});
  }

  using Clock = std::chrono::steady_clock;
  // Set once, before the first hop. With a time-out of 300000 ms, a first hop of 20 s leaves the
  // next one 280000 ms.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(request.timeout_ms);
  const auto timed_out = [&] {
    return Err(HttpFailure{"request timed out after " + std::to_string(request.timeout_ms) + " ms", false, true});
  };
  std::string url = request.url;
  std::optional<std::string> body = request.body;
  for (int hop = 0;; ++hop) {
    if (!allowed(url)) return Err(HttpFailure{url_not_allowed(url)});
    // Rounded up, so that a hop curl ends for its time-out ends at or after
    // the deadline and is told from a connection attempt that gave up.
    const long left = static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count());
    // This also keeps a zero from reaching CURLOPT_TIMEOUT_MS, where it would mean no limit at
    // all.
    if (left <= 0) return timed_out();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return Err(HttpFailure{"cannot start an HTTP transfer"});
    HttpResponse response;
    Sink sink{&response, request.max_body, false, cancel};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Curl must not follow redirects by itself, or their targets would skip the check at the top
    // of the loop.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its time-outs, which does not go with transfers on several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(30000L, left));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, left);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
    // Without this curl never calls on_progress, and a cancel would go unnoticed.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "TavelBrook");
    // NOBODY tells curl not to wait for a body, which merely renaming the method to HEAD would not
    // do. A GET with a body needs its name set, since POSTFIELDS would otherwise turn it into a
    // POST.
    if (method == "HEAD") {
      curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (method != "GET" || body) {
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (body) {
      // Curl keeps this pointer without copying, so body has to stay unchanged until the transfer
      // ends. The explicit size lets it contain NUL bytes.
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers) {
      list = curl_slist_append(list, (name + ": " + value).c_str());
    }
    if (!body) list = curl_slist_append(list, "Expect:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(list, curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
      if (cancel && cancel->load()) return Err(HttpFailure{"request cancelled"});
      if (sink.too_large) return Err(HttpFailure{"response body too large"});
      // A connection attempt that gives up after 30 s returns the same curl code while the
      // deadline is still ahead. It falls through and is reported as a network failure.
      if (rc == CURLE_OPERATION_TIMEDOUT && Clock::now() >= deadline) return timed_out();
      // Only a peer that never answered is out of reach; one that sent its
      // status line and then broke off was reached, and its failure is told
      // as it is rather than as a connection to check.
      long status = 0;
      curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
      return Err(HttpFailure{std::string("HTTP request failed: ") + curl_easy_strerror(rc), status == 0});
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    response.url = url;
    char* location = nullptr;
    // Curl has already resolved a relative Location against the current URL. The string belongs to
    // the handle, so it is copied into url before this turn ends.
    curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
    bool redirect = response.status >= 300 && response.status < 400 && location && *location;
    if (!redirect) return response;
    // With a limit of 5, hops 0 to 4 may redirect and a redirect on hop 5 fails, so at most six
    // requests go out.
    if (hop >= request.max_redirects) return Err(HttpFailure{"too many redirects"});
    url = location;
    // Other redirects, such as 307 and 308, repeat the method and the body unchanged.
    if (response.status == 303 || ((response.status == 301 || response.status == 302) && method == "POST")) {
      method = "GET";
      body.reset();
    }
  }
}

}  // namespace tb::desktop
