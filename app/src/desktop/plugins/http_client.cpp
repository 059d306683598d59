// The page's HTTP client group. A request is made in three steps so the page
// can cancel it while it runs:
//
//   fetch {url, method?, headers?: [[name, value]] | {name: value}, body?: text|null, timeout?: ms}
//         -> rid (the URL is checked against the scope here and at every hop)
//   fetch_send {rid} -> {status, statusText, url, headers: [[name, value]]};
//              a peer that cannot be reached fails with {kind: "network", message},
//              one that outlives the time-out with {kind: "timeout", message}
//   fetch_read_body {rid} -> body text (and forgets the request)
//   fetch_cancel {rid}, fetch_cancel_body {rid} -> null
//
// A request waits on its peer for at most its time-out (five minutes when the
// page names none), on a thread of its own; a cancel ends it within a second.
#include <map>
#include <memory>
#include <mutex>

#include "desktop/plugins/http_transfer.h"
#include "desktop/plugins/plugins.h"
#include "desktop/plugins/support.h"

namespace tb::desktop {

namespace {

// Requests the page opened and has not read; more means it leaks them.
constexpr std::size_t kMaxOpenRequests = 64;

struct Exchange {
  HttpRequest request;
  std::atomic<bool> cancelled{false};
  bool sent = false;
  std::optional<std::string> body;
};

class HttpPlugin : public Plugin {
 public:
  explicit HttpPlugin(PluginHost& host) : host_(host) {}
  const char* group() const override { return "http"; }

  // The later calls name a request by rid: they reach the address that
  // request was opened for, which passed the scope when it was opened.
  std::optional<std::string> call_url(const std::string& command, const Json& args) const override {
    if (command == "fetch") return Plugin::call_url(command, args);
    auto rid = int_arg(args, "rid");
    if (!rid) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto it = open_.find(*rid);
    if (it == open_.end()) return std::nullopt;
    return it->second->request.url;
  }

  void handle(const std::string& command, const Json& args, ReplyFn reply) override {
    if (command == "fetch") return reply(open(args));
    auto rid = int_arg(args, "rid");
    if (!rid) return reply(fail("http: the argument rid must be a number"));
    if (command == "fetch_send") return send(*rid, std::move(reply));
    if (command == "fetch_read_body") return reply(read_body(*rid));
    if (command == "fetch_cancel" || command == "fetch_cancel_body") {
      std::lock_guard lock(mutex_);
      auto it = open_.find(*rid);
      if (it != open_.end()) {
        it->second->cancelled = true;
        if (command == "fetch_cancel_body" || !it->second->sent) open_.erase(it);
      }
      return reply(ok());
    }
    reply(fail("http." + command + " not allowed"));
  }

 private:
  // Read per call: the configuration is built after the plug-ins are made.
  bool allowed(const std::string& url) const { return scope_allows(granted_scope(host_, "http", "fetch"), url); }

  Reply open(const Json& args) {
    auto url = string_arg(args, "url");
    if (!url) return fail("http: the argument url must be a text");
    if (!allowed(*url)) return fail(url_not_allowed(*url));
    auto exchange = std::make_shared<Exchange>();
    HttpRequest& r = exchange->request;
    r.url = *url;
    r.method = string_arg(args, "method").value_or("GET");
    if (auto h = args.find("headers"); h != args.end()) {
      if (h->is_object()) {
        for (auto it = h->begin(); it != h->end(); ++it) {
          if (!it.value().is_string()) return fail("http: header values must be texts");
          r.headers.emplace_back(it.key(), it.value().get<std::string>());
        }
      } else if (h->is_array()) {
        for (const auto& pair : *h) {
          if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
            return fail("http: headers must be [name, value] pairs of texts");
          r.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
      } else if (!h->is_null()) {
        return fail("http: headers must be an object or a list of pairs");
      }
    }
    if (auto b = args.find("body"); b != args.end() && !b->is_null()) {
      if (!b->is_string()) return fail("http: the body must be a text");
      r.body = b->get<std::string>();
    }
    if (auto t = int_arg(args, "timeout"); t && *t > 0) r.timeout_ms = static_cast<long>(*t);
    std::lock_guard lock(mutex_);
    if (open_.size() >= kMaxOpenRequests) return fail("http: too many open requests");
    long long rid = ++next_rid_;
    open_[rid] = std::move(exchange);
    return ok(rid);
  }

  void send(long long rid, ReplyFn reply) {
    std::shared_ptr<Exchange> exchange;
    {
      std::lock_guard lock(mutex_);
      auto it = open_.find(rid);
      if (it == open_.end()) return reply(fail("http: no request " + std::to_string(rid)));
      if (it->second->sent) return reply(fail("http: request " + std::to_string(rid) + " was already sent"));
      exchange = it->second;
      exchange->sent = true;
    }
    // The desktop layer keeps its plug-ins until the process ends, so the
    // transfer may outlive the call.
    run_on_own_thread([this, rid, exchange, reply = std::move(reply)] { reply(transfer(rid, *exchange)); });
  }

  Reply transfer(long long rid, Exchange& exchange) {
    auto result = http_transfer(exchange.request, [this](const std::string& u) { return allowed(u); },
                                &exchange.cancelled);
    std::lock_guard lock(mutex_);
    if (!result) {
      open_.erase(rid);
      const HttpFailure& failure = result.error();
      if (failure.network) return Reply{false, Json{{"kind", "network"}, {"message", failure.message}}};
      if (failure.timed_out) return Reply{false, Json{{"kind", "timeout"}, {"message", failure.message}}};
      return fail(failure.message);
    }
    auto& response = result.value();
    Json headers = Json::array();
    for (const auto& [name, value] : response.headers) headers.push_back(Json::array({name, value}));
    auto it = open_.find(rid);
    if (exchange.cancelled || it == open_.end()) {
      if (it != open_.end()) open_.erase(it);
      return fail("request cancelled");
    }
    it->second->body = std::move(response.body);
    return ok(Json{{"status", response.status},
                   {"statusText", response.status_text},
                   {"url", response.url},
                   {"headers", std::move(headers)}});
  }

  Reply read_body(long long rid) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(rid);
    if (it == open_.end()) return fail("http: no body for request " + std::to_string(rid));
    if (!it->second->body) {
      // Asked while the request still runs: nothing to give yet.
      return fail("http: request " + std::to_string(rid) + " has not been answered yet");
    }
    std::string body = std::move(*it->second->body);
    open_.erase(it);
    return ok(std::move(body));
  }

  PluginHost& host_;
  mutable std::mutex mutex_;
  std::map<long long, std::shared_ptr<Exchange>> open_;
  long long next_rid_ = 0;
};

}  // namespace

std::unique_ptr<Plugin> make_http_plugin(PluginHost& host) { return std::make_unique<HttpPlugin>(host); }

}  // namespace tb::desktop
