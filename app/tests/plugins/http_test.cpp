#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "desktop/plugins/http_transfer.h"
#include "desktop/plugins/plugins.h"
#include "fake_host.h"

namespace tb::desktop {
namespace {

// A socket listening on a free loopback port; `port` gets the port.
int listen_on_loopback(int backlog, int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  listen(fd, backlog);
  return fd;
}

// A loopback HTTP server with three fixed answers, counting connections so a
// test can tell whether any traffic happened.
class TinyServer {
 public:
  TinyServer() {
    fd_ = listen_on_loopback(8, port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~TinyServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      ++connections_;
      char buf[4096];
      ssize_t n = read(c, buf, sizeof buf - 1);
      std::string req(buf, n > 0 ? static_cast<size_t>(n) : 0);
      std::string path = req.substr(req.find(' ') + 1);
      path = path.substr(0, path.find(' '));
      std::string answer;
      if (path == "/ok") {
        answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
      } else if (path == "/cut") {
        // An answer that breaks off: half of the promised body, then the end.
        answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 40\r\nConnection: close\r\n\r\n{\"choi";
      } else if (path == "/to-ok") {
        answer = "HTTP/1.1 302 Found\r\nLocation: /ok\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      } else if (path == "/to-outside") {
        answer = "HTTP/1.1 302 Found\r\nLocation: " + base() +
                 "/secret\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      } else {
        answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      }
      write(c, answer.data(), answer.size());
      close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// A loopback peer that accepts every request and never answers, as a
// provider that stalls or a proxy that holds the connection. It tells how
// many requests it holds and how many of them the client has given up.
class SilentPeer {
 public:
  SilentPeer() {
    fd_ = listen_on_loopback(32, port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~SilentPeer() {
    stop_ = true;
    thread_.join();
    for (const pollfd& c : clients_) close(c.fd);
    close(fd_);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Waits until `held` requests have arrived and `dropped` of them were
  // closed by the client.
  void wait_for(int held, int dropped) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_ >= held && dropped_ >= dropped; });
  }

 private:
  void serve() {
    while (!stop_) {
      std::vector<pollfd> polled{{fd_, POLLIN, 0}};
      polled.insert(polled.end(), clients_.begin(), clients_.end());
      if (poll(polled.data(), polled.size(), 50) <= 0) continue;
      if (polled[0].revents & POLLIN) {
        int c = accept(fd_, nullptr, nullptr);
        if (c >= 0) clients_.push_back({c, POLLIN, 0});
      }
      for (std::size_t i = 1; i < polled.size(); ++i) {
        if (!polled[i].revents) continue;
        char buf[4096];
        ssize_t n = read(polled[i].fd, buf, sizeof buf);
        std::lock_guard lock(mutex_);
        if (n > 0 && !std::exchange(seen_[polled[i].fd], true)) ++held_;
        if (n <= 0) {
          ++dropped_;
          close(polled[i].fd);
          std::erase_if(clients_, [&](const pollfd& c) { return c.fd == polled[i].fd; });
          seen_.erase(polled[i].fd);
        }
        changed_.notify_all();
      }
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<pollfd> clients_;
  std::map<int, bool> seen_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int held_ = 0;
  int dropped_ = 0;
  std::thread thread_;
};

TEST(HttpTransfer, ASilentPeerIsGivenUpAtTheTimeOutOrOnCancel) {
  SilentPeer peer;
  auto any = [](const std::string&) { return true; };
  const auto start = std::chrono::steady_clock::now();
  auto late = http_transfer({.url = peer.base() + "/", .timeout_ms = 1000}, any);
  ASSERT_FALSE(late);
  EXPECT_TRUE(late.error().timed_out) << late.error().message;
  EXPECT_FALSE(late.error().network);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  peer.wait_for(1, 1);

  std::atomic<bool> cancel{false};
  auto running = std::async(std::launch::async, [&] { return http_transfer({.url = peer.base() + "/"}, any, &cancel); });
  peer.wait_for(2, 1);
  cancel = true;
  auto cancelled = running.get();
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().message, "request cancelled");
  peer.wait_for(2, 2);
}

TEST(HttpTransfer, FollowsRedirectsOnlyInsideTheScope) {
  TinyServer server;
  auto inside = [&](const std::string& url) { return url.find("/secret") == std::string::npos; };

  auto direct = http_transfer({.url = server.base() + "/ok"}, inside);
  ASSERT_TRUE(direct) << direct.error().message;
  EXPECT_EQ(direct.value().status, 200);
  EXPECT_EQ(direct.value().status_text, "OK");
  EXPECT_EQ(direct.value().body, "hello");

  auto hop = http_transfer({.url = server.base() + "/to-ok"}, inside);
  ASSERT_TRUE(hop) << hop.error().message;
  EXPECT_EQ(hop.value().body, "hello");
  EXPECT_EQ(hop.value().url, server.base() + "/ok");

  int before = server.connections();
  auto out = http_transfer({.url = server.base() + "/to-outside"}, inside);
  ASSERT_FALSE(out);
  EXPECT_NE(out.error().message.find("not allowed"), std::string::npos);
  EXPECT_EQ(server.connections(), before + 1);  // the redirect target was never asked
}

TEST(HttpTransfer, RefusesHeaderInjectionAndOversizedBodies) {
  TinyServer server;
  auto any = [](const std::string&) { return true; };
  HttpRequest injected{.url = server.base() + "/ok", .headers = {{"X-A", "b\r\nX-Evil: 1"}}};
  EXPECT_FALSE(http_transfer(injected, any));
  HttpRequest small{.url = server.base() + "/ok", .max_body = 2};
  auto r = http_transfer(small, any);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("too large"), std::string::npos);
  EXPECT_FALSE(http_transfer({.url = "file:///etc/passwd"}, any));
}

TEST(HttpPlugin, UrlOutsideTheScopeIsRefusedBeforeAnyTraffic) {
  TinyServer server;  // a loopback port that is not one of the granted ones
  testing::TempDir dir;
  testing::FakeHost host(dir.path());
  auto http = make_http_plugin(host);
  Reply r = testing::call(*http, "fetch", Json{{"url", server.base() + "/ok"}, {"method", "GET"}});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.value.get<std::string>().find("not allowed"), std::string::npos);
  r = testing::call(*http, "fetch", Json{{"url", "https://evil.example/"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(server.connections(), 0);
  // A granted URL opens a request; cancelling before sending forgets it.
  r = testing::call(*http, "fetch", Json{{"url", "http://localhost:11434/v1/models"}, {"headers", {{"A", "b"}}}});
  ASSERT_TRUE(r.ok) << r.value;
  Json rid = r.value;
  EXPECT_TRUE(testing::call(*http, "fetch_cancel", Json{{"rid", rid}}).ok);
  EXPECT_FALSE(testing::call(*http, "fetch_send", Json{{"rid", rid}}).ok);
  EXPECT_FALSE(testing::call(*http, "fetch", Json{{"url", "https://api.openai.com/v1"}, {"headers", 5}}).ok);
}

TEST(HttpTransfer, OnlyAPeerThatCannotBeReachedIsANetworkFailure) {
  int port = 0;
  {
    TinyServer closed;  // a port that was free a moment ago and is closed now
    port = std::stoi(closed.base().substr(closed.base().rfind(':') + 1));
  }
  auto any = [](const std::string&) { return true; };
  auto down = http_transfer({.url = "http://127.0.0.1:" + std::to_string(port) + "/"}, any);
  ASSERT_FALSE(down);
  EXPECT_TRUE(down.error().network) << down.error().message;
  auto refused = http_transfer({.url = "https://evil.example/"}, [](const std::string&) { return false; });
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().network);
  // A peer that answered and broke off was reached: its failure says what went wrong instead.
  TinyServer server;
  auto cut = http_transfer({.url = server.base() + "/cut"}, any);
  ASSERT_FALSE(cut);
  EXPECT_FALSE(cut.error().network) << cut.error().message;
  EXPECT_NE(cut.error().message.find("partial"), std::string::npos) << cut.error().message;
}

// The desktop layer makes its plug-ins before it builds the configuration.
class LateConfigurationHost : public testing::FakeHost {
 public:
  using FakeHost::FakeHost;
  const BuiltInConfiguration& configuration() const override { return ready ? FakeHost::configuration() : empty_; }
  bool ready = false;

 private:
  BuiltInConfiguration empty_;
};

// A host whose HTTP scope also holds one loopback peer of the test's own.
class PeerScopeHost : public testing::FakeHost {
 public:
  PeerScopeHost(std::filesystem::path root, const std::string& peer) : FakeHost(std::move(root)) {
    config_ = FakeHost::configuration();
    for (Grant& g : config_.grants)
      if (g.group == "http") g.scope.push_back({peer + "/**"});
  }
  const BuiltInConfiguration& configuration() const override { return config_; }

 private:
  BuiltInConfiguration config_;
};

// The bridge calls plug-ins on the workers that also carry the program's own
// commands: a request to a peer that never answers must give its caller back
// at once, and end at its time-out or on cancel, however many are running.
TEST(HttpPlugin, SendsToASilentPeerHoldNoCallerAndEndAtTheirTimeOutOrOnCancel) {
  SilentPeer peer;
  testing::TempDir dir;
  PeerScopeHost host(dir.path(), peer.base());
  auto http = make_http_plugin(host);
  constexpr int kRequests = 12;  // more than the bridge has workers
  std::vector<Json> rids;
  std::vector<std::future<Reply>> answers;
  for (int i = 0; i < kRequests; ++i) {
    Json args{{"url", peer.base() + "/v1/chat/completions"}, {"method", "POST"}, {"body", "{}"}};
    if (i == 0) args["timeout"] = 1000;
    Reply r = testing::call(*http, "fetch", args);
    ASSERT_TRUE(r.ok) << r.value;
    rids.push_back(r.value);
    auto reply = std::make_shared<std::promise<Reply>>();
    answers.push_back(reply->get_future());
    http->handle("fetch_send", Json{{"rid", r.value}}, [reply](Reply r) { reply->set_value(std::move(r)); });
  }
  peer.wait_for(kRequests, 0);  // every send returned while its request is held

  Reply timed_out = answers[0].get();
  EXPECT_FALSE(timed_out.ok);
  EXPECT_EQ(timed_out.value.value("kind", ""), "timeout") << timed_out.value;
  peer.wait_for(kRequests, 1);

  for (int i = 1; i < kRequests; ++i) EXPECT_TRUE(testing::call(*http, "fetch_cancel", Json{{"rid", rids[i]}}).ok);
  for (int i = 1; i < kRequests; ++i) {
    Reply cancelled = answers[i].get();
    EXPECT_FALSE(cancelled.ok);
    EXPECT_EQ(cancelled.value, "request cancelled");
  }
  peer.wait_for(kRequests, kRequests);
  EXPECT_FALSE(testing::call(*http, "fetch_read_body", Json{{"rid", rids[1]}}).ok);  // forgotten
}

TEST(HttpPlugin, ScopeIsReadWhenCalledAndLaterCallsReachTheirRequestsAddress) {
  testing::TempDir dir;
  LateConfigurationHost host(dir.path());
  auto http = make_http_plugin(host);
  auto shell = make_shell_plugin(host);
  host.ready = true;
  const std::string url = "http://localhost:11434/v1/models";
  Reply r = testing::call(*http, "fetch", Json{{"url", url}});
  ASSERT_TRUE(r.ok) << r.value;
  const Json rid = r.value;
  for (const char* later : {"fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"})
    EXPECT_EQ(http->call_url(later, Json{{"rid", rid}}), url) << later;
  EXPECT_EQ(http->call_url("fetch_send", Json{{"rid", rid.get<long long>() + 1}}), std::nullopt);
  EXPECT_EQ(http->call_url("fetch_send", Json::object()), std::nullopt);
  EXPECT_EQ(shell->call_url("open", Json{{"path", "https://tavelbrook.app/"}}), "https://tavelbrook.app/");
}

}  // namespace
}  // namespace tb::desktop
