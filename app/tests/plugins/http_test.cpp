#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "desktop/plugins/http_transfer.h"
#include "desktop/plugins/plugins.h"
#include "fake_host.h"

namespace tb::desktop {
namespace {

// A loopback HTTP server with three fixed answers, counting connections so a
// test can tell whether any traffic happened.
class TinyServer {
 public:
  TinyServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(fd_, 8);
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

TEST(HttpTransfer, FollowsRedirectsOnlyInsideTheScope) {
  TinyServer server;
  auto inside = [&](const std::string& url) { return url.find("/secret") == std::string::npos; };

  auto direct = http_transfer({.url = server.base() + "/ok"}, inside);
  ASSERT_TRUE(direct) << direct.error();
  EXPECT_EQ(direct.value().status, 200);
  EXPECT_EQ(direct.value().status_text, "OK");
  EXPECT_EQ(direct.value().body, "hello");

  auto hop = http_transfer({.url = server.base() + "/to-ok"}, inside);
  ASSERT_TRUE(hop) << hop.error();
  EXPECT_EQ(hop.value().body, "hello");
  EXPECT_EQ(hop.value().url, server.base() + "/ok");

  int before = server.connections();
  auto out = http_transfer({.url = server.base() + "/to-outside"}, inside);
  ASSERT_FALSE(out);
  EXPECT_NE(out.error().find("not allowed"), std::string::npos);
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
  EXPECT_NE(r.error().find("too large"), std::string::npos);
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

}  // namespace
}  // namespace tb::desktop
