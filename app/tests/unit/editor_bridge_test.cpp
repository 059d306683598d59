// The editor bridge against a real WebSocket client on a free loopback port.
// <utility> first: Boost 1.74's awaitable.hpp uses std::exchange without it.
#include <utility>

#include "ws_server/ws_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "core/json.h"
#include "main/dispatcher.h"
#include "ws_server/bridge_channel.h"

namespace tb {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using namespace std::chrono_literals;

constexpr const char* kStatus = R"({"appVersion":"0.0.26","connected":true,"type":"status"})";

// The limits below only catch a hang: a loaded machine must never reach them.
constexpr std::chrono::milliseconds kHang = 60s;

// Waits, up to a generous limit, for a condition another thread makes true.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = kHang) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The diagnostic lines of one server.
class LogLines {
 public:
  void add(const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    changed_.notify_all();
  }
  std::vector<std::string> all() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The first line that contains `part`, waiting for it a while.
  std::optional<std::string> wait_for(const std::string& part) {
    std::unique_lock lock(mutex_);
    std::optional<std::string> found;
    changed_.wait_for(lock, kHang, [&] {
      for (const auto& l : lines_)
        if (l.find(part) != std::string::npos) return bool(found = l);
      return false;
    });
    return found;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

// A server on a free port, run on its own thread for the test's length.
class RunningBridge {
 public:
  explicit RunningBridge(BridgePublisher sender)
      : server_(std::move(sender), 0, [this](const std::string& l) { log.add(l); }) {
    bound_ = server_.bind();
    thread_ = std::thread([this] { server_.run(); });
  }
  ~RunningBridge() {
    server_.stop();
    thread_.join();
  }
  bool bound() const { return bound_; }
  std::uint16_t port() const { return server_.port(); }
  LogLines log;

 private:
  EditorBridgeServer server_;
  bool bound_ = false;
  std::thread thread_;
};

// A channel as start-up makes it: its first subscription dropped at once.
BridgePublisher fresh_channel() {
  auto [pub, first] = make_bridge_channel(64);
  { BridgeSubscription dropped = std::move(first); }
  return pub;
}

// An editor extension as the bridge sees it. Every wait has a time limit, so
// a broken bridge fails the test instead of hanging it.
class Editor {
 public:
  explicit Editor(std::uint16_t port) : port_(port) {
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      if (kind == websocket::frame_type::pong) pongs.emplace_back(payload.data(), payload.size());
    });
  }

  error_code connect_tcp() {
    error_code ec;
    ws_.next_layer().connect({asio::ip::make_address_v4("127.0.0.1"), port_}, ec);
    return ec;
  }

  // Completes the opening handshake, with an Origin header when given.
  error_code handshake(std::optional<std::string> origin = std::nullopt) {
    if (origin) {
      ws_.set_option(websocket::stream_base::decorator(
          [o = *origin](websocket::request_type& req) { req.set(http::field::origin, o); }));
    }
    return complete([&](auto done) { ws_.async_handshake(response, "127.0.0.1", "/", done); });
  }

  error_code connect(std::optional<std::string> origin = std::nullopt) {
    if (error_code ec = connect_tcp()) return ec;
    return handshake(std::move(origin));
  }

  // The next message's text, or nullopt on an error or after the time limit.
  std::optional<std::string> read(std::chrono::milliseconds limit = kHang) {
    beast::flat_buffer buffer;
    last_error = complete([&](auto done) { ws_.async_read(buffer, done); }, limit);
    if (last_error) return std::nullopt;
    return beast::buffers_to_string(buffer.data());
  }

  bool write(const std::string& text, bool binary = false) {
    ws_.binary(binary);
    return !complete([&](auto done) { ws_.async_write(asio::buffer(text), done); });
  }

  bool ping(const std::string& payload) {
    return !complete([&](auto done) {
      ws_.async_ping(websocket::ping_data(payload.c_str()), done);
    });
  }

  bool close() {
    return !complete([&](auto done) {
      ws_.async_close(websocket::close_code::normal, done);
    });
  }

  void set_receive_buffer(int bytes) {
    ws_.next_layer().open(tcp::v4());
    ws_.next_layer().set_option(asio::socket_base::receive_buffer_size(bytes));
  }

  websocket::response_type response;
  std::vector<std::string> pongs;
  error_code last_error;

 private:
  // Runs one asynchronous operation to its end or to the limit; at the limit
  // the socket is closed and the operation reported as timed out.
  template <typename Start>
  error_code complete(Start start, std::chrono::milliseconds limit = kHang) {
    std::optional<error_code> result;
    start([&result](error_code ec, auto&&...) { result = ec; });
    io_.restart();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!result && std::chrono::steady_clock::now() < deadline)
      io_.run_one_for(deadline - std::chrono::steady_clock::now());
    if (result) return *result;
    error_code ignored;
    ws_.next_layer().close(ignored);
    while (!result && io_.run_one_for(1s) > 0) {
    }
    return asio::error::timed_out;
  }

  std::uint16_t port_;
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_{io_};
};

TEST(EditorBridge, StatusComesFirstThenWhatWasPublishedSinceTheAccept) {
  BridgePublisher pub = fresh_channel();
  RunningBridge bridge(pub);
  ASSERT_TRUE(bridge.bound());
  EXPECT_EQ(pub.send("before anyone connected"), 0u);

  Editor editor(bridge.port());
  ASSERT_FALSE(editor.connect_tcp());
  // Accepted but not yet through its handshake: already an editor.
  ASSERT_TRUE(eventually([&] { return pub.subscriber_count() == 1; }));
  EXPECT_EQ(pub.send("published during the handshake"), 1u);
  ASSERT_FALSE(editor.handshake());
  EXPECT_EQ(editor.read().value_or("<none>"), kStatus);
  EXPECT_EQ(editor.read().value_or("<none>"), "published during the handshake");
  EXPECT_EQ(pub.send("after"), 1u);
  EXPECT_EQ(editor.read().value_or("<none>"), "after");
}

TEST(EditorBridge, TestRequestsAreAnsweredToTheSenderAlone) {
  BridgePublisher pub = fresh_channel();
  RunningBridge bridge(pub);
  Editor asker(bridge.port()), other(bridge.port());
  ASSERT_FALSE(asker.connect());
  ASSERT_FALSE(other.connect());
  ASSERT_EQ(asker.read().value_or(""), kStatus);
  ASSERT_EQ(other.read().value_or(""), kStatus);

  ASSERT_TRUE(asker.write(R"({"type":"test_request","id":7,"pattern":"a","text":"xa","flags":"g"})"));
  const std::string reply = asker.read().value_or("");
  const SortedJson r = SortedJson::parse(reply);
  EXPECT_EQ(reply.rfind(R"({"id":7,"matches":[{"captures":[],"engine_note":)", 0), 0u) << reply;
  EXPECT_EQ(reply, dump_json(r)) << "compact, keys in byte order";
  EXPECT_EQ(r["matches"][0]["index"], 1);
  EXPECT_EQ(r["matches"][0]["match"], "a");

  // Over the test core's size limit: the core's error, and the connection goes on.
  const std::string big(10'000'001, 'x');
  ASSERT_TRUE(asker.write(R"({"type":"test_request","id":"big","pattern":"x","text":")" + big + "\"}"));
  const SortedJson too_big = SortedJson::parse(asker.read().value_or("{}"));
  EXPECT_EQ(too_big["ok"], false);
  EXPECT_EQ(too_big["id"], "big");
  EXPECT_EQ(too_big["error"]["kind"], "InputTooLarge");
  EXPECT_EQ(too_big["error"]["got_bytes"], 10'000'001);

  // A binary frame holding a request is a request too.
  ASSERT_TRUE(asker.write(R"({"type":"test_request","id":[1],"pattern":"(","text":"a"})", true));
  const SortedJson bad = SortedJson::parse(asker.read().value_or("{}"));
  EXPECT_EQ(bad["id"], SortedJson::parse("[1]"));
  EXPECT_EQ(bad["error"]["kind"], "InvalidPattern");

  // Unreadable, but meant as a request: an error to the sender, nothing relayed.
  ASSERT_TRUE(asker.write(R"({"type":"test_request", oops})"));
  const SortedJson malformed = SortedJson::parse(asker.read().value_or("{}"));
  EXPECT_TRUE(malformed["id"].is_null());
  EXPECT_EQ(malformed["ok"], false);
  EXPECT_EQ(malformed["error"].get<std::string>().rfind("malformed JSON in test_request: ", 0), 0u);
  EXPECT_TRUE(bridge.log.wait_for("WS test_request: malformed JSON: "));

  // The other editor saw none of it: its next message is this marker.
  ASSERT_TRUE(asker.write("marker"));
  EXPECT_EQ(other.read().value_or(""), "marker");
  EXPECT_EQ(asker.read().value_or(""), "marker");
}

TEST(EditorBridge, OtherTextsAreRelayedToEveryEditorTheSenderIncluded) {
  BridgePublisher pub = fresh_channel();
  RunningBridge bridge(pub);
  Editor a(bridge.port()), b(bridge.port());
  ASSERT_FALSE(a.connect());
  ASSERT_FALSE(b.connect());
  ASSERT_EQ(a.read().value_or(""), kStatus);
  ASSERT_EQ(b.read().value_or(""), kStatus);

  const std::string relayed[] = {
      R"({"type":"hello"})",
      R"({ "type" : "Test_Request", "pattern":"a" })",  // not the exact type: relayed, spacing kept
      "not json at all",
      "[1,2,3]",
  };
  for (const std::string& text : relayed) {
    ASSERT_TRUE(a.write(text));
    EXPECT_EQ(a.read().value_or("<none>"), text);
    EXPECT_EQ(b.read().value_or("<none>"), text);
  }

  // A binary frame that is not UTF-8: one diagnostic line, nothing else.
  ASSERT_TRUE(b.write(std::string("\xff\xfe\xfd"), true));
  const auto line = bridge.log.wait_for("not UTF-8 JSON");
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("WS binary frame from 127.0.0.1:"), std::string::npos) << *line;
  EXPECT_NE(line->find("(3 bytes)"), std::string::npos) << *line;
  // A binary frame with UTF-8 text is relayed as text.
  ASSERT_TRUE(b.write(R"({"type":"from-binary"})", true));
  EXPECT_EQ(a.read().value_or("<none>"), R"({"type":"from-binary"})");
  EXPECT_EQ(b.read().value_or("<none>"), R"({"type":"from-binary"})");
}

TEST(EditorBridge, LaggingEditorIsToldHowManyItMissedAndGoesOn) {
  BridgePublisher pub = fresh_channel();
  RunningBridge bridge(pub);
  Editor slow(bridge.port());
  slow.set_receive_buffer(4096);
  ASSERT_FALSE(slow.connect());
  ASSERT_EQ(slow.read().value_or(""), kStatus);

  // Large messages fill the socket buffers after a few, so the bridge must
  // wait on this editor while the channel runs on past its 64 slots.
  constexpr int kCount = 200;
  const std::string filler(256 * 1024, 'x');
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(pub.send(std::to_string(i) + ":" + filler), 1u);

  // The editor may fall behind more than once while the publishing runs; each
  // time it is told how many it lost, and the next message is the one right
  // after those.
  auto number = [](const std::string& m) { return std::stoi(m.substr(0, m.find(':'))); };
  int expected = 0;
  int notices = 0;
  while (expected < kCount) {
    const std::string m = slow.read().value_or("<none>");
    ASSERT_NE(m, "<none>") << slow.last_error.message();
    if (m.rfind("{\"dropped\":", 0) == 0) {
      ++notices;
      const SortedJson notice = SortedJson::parse(m);
      EXPECT_EQ(m, dump_json(notice));
      EXPECT_EQ(notice["type"], "lagged");
      ASSERT_GT(notice["dropped"].get<int>(), 0);
      expected += notice["dropped"].get<int>();
      continue;
    }
    ASSERT_EQ(number(m), expected) << "in publishing order, nothing skipped untold";
    ++expected;
  }
  EXPECT_EQ(expected, kCount);
  EXPECT_GE(notices, 1);
  const auto line = bridge.log.wait_for("lagged, dropped");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->rfind("WS client 127.0.0.1:", 0), 0u) << *line;
}

TEST(EditorBridge, PingIsAnsweredWithItsPayloadAndCloseEndsTheConnection) {
  BridgePublisher pub = fresh_channel();
  RunningBridge bridge(pub);
  Editor editor(bridge.port());
  ASSERT_FALSE(editor.connect());
  ASSERT_EQ(editor.read().value_or(""), kStatus);

  ASSERT_TRUE(editor.ping("p"));
  ASSERT_TRUE(editor.write("after the ping"));
  EXPECT_EQ(editor.read().value_or(""), "after the ping");
  EXPECT_EQ(editor.pongs, std::vector<std::string>{"p"});

  EXPECT_EQ(pub.subscriber_count(), 1u);
  EXPECT_TRUE(editor.close());
  EXPECT_TRUE(eventually([&] { return pub.subscriber_count() == 0; }))
      << "the connection's subscription is released";
  for (const auto& l : bridge.log.all()) ADD_FAILURE() << "unexpected diagnostic: " << l;
}

TEST(EditorBridge, MessageOverTheSizeLimitEndsTheConnection) {
  BridgePublisher pub = fresh_channel();
  RunningBridge bridge(pub);
  Editor editor(bridge.port());
  ASSERT_FALSE(editor.connect());
  ASSERT_EQ(editor.read().value_or(""), kStatus);
  editor.write(std::string(64 * 1024 * 1024 + 1, 'x'));  // the bridge may hang up mid-way
  // The WebSocket layer closes with "message too big"; the editor answers the Close.
  EXPECT_FALSE(editor.read());
  EXPECT_EQ(editor.last_error, websocket::error::closed) << editor.last_error.message();
  const auto line = bridge.log.wait_for("WS read error from 127.0.0.1:");
  ASSERT_TRUE(line);
  EXPECT_TRUE(eventually([&] { return pub.subscriber_count() == 0; }));
}

TEST(EditorBridge, BrowserPagesAreRefusedEditorsAreNot) {
  BridgePublisher pub = fresh_channel();
  RunningBridge bridge(pub);

  Editor page(bridge.port());
  EXPECT_EQ(page.connect(std::string("https://evil.example")), websocket::error::upgrade_declined);
  EXPECT_EQ(page.response.result(), http::status::forbidden);
  const auto line = bridge.log.wait_for("is not allowed");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->rfind("WS handshake failed from 127.0.0.1:", 0), 0u) << *line;
  EXPECT_NE(line->find("origin https://evil.example"), std::string::npos) << *line;
  EXPECT_TRUE(eventually([&] { return pub.subscriber_count() == 0; }));

  Editor webview(bridge.port());
  ASSERT_FALSE(webview.connect(std::string("vscode-webview://abc123")));
  EXPECT_EQ(webview.read().value_or(""), kStatus);
}

// The descriptors of this process whose local end is the given loopback port:
// the bridge's listener and its side of each connection.
std::vector<int> sockets_on_port(std::uint16_t port) {
  std::vector<int> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (...) {
      continue;
    }
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) continue;
    if (local.sin_family == AF_INET && ntohs(local.sin_port) == port) out.push_back(fd);
  }
  return out;
}

TEST(EditorBridge, ChildProcessesDoNotInheritTheBridgeSockets) {
  BridgePublisher pub = fresh_channel();
  RunningBridge bridge(pub);
  Editor editor(bridge.port());
  ASSERT_FALSE(editor.connect());
  ASSERT_EQ(editor.read().value_or(""), kStatus);
  const std::vector<int> fds = sockets_on_port(bridge.port());
  EXPECT_EQ(fds.size(), 2u) << "the listener and the accepted connection";
  for (int fd : fds) EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
}

TEST(EditorBridge, AcceptFailuresBackOffUpToThreeSeconds) {
  const std::pair<std::uint32_t, unsigned> cases[] = {
      {1, 200}, {2, 400}, {3, 800}, {4, 1600}, {5, 3200}, {6, 3200}, {UINT32_MAX, 3200}};
  for (auto [failures, ms] : cases) EXPECT_EQ(accept_backoff_ms(failures), ms) << failures;
}

TEST(EditorBridge, PortInUseWritesOneLineAndReturns) {
  asio::io_context io;
  tcp::acceptor taken(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  const std::uint16_t port = taken.local_endpoint().port();
  BridgePublisher pub = fresh_channel();

  testing::internal::CaptureStderr();
  run_ws_server(pub, port);  // returns: the program goes on without a bridge
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "WS server: port " + std::to_string(port) +
                     " already in use \u2014 VS Code bridge disabled in this instance. Quit the "
                     "other TavelBrook to restore it.\n");
  EXPECT_EQ(pub.subscriber_count(), 0u);
  EXPECT_EQ(pub.send("nobody"), 0u);
}

// The interface's commands, through the dispatcher, reach editors of a bridge
// that serves the process-wide sender.
TEST(EditorBridge, SendToVscodeAndVscodeConnectedThroughTheDispatcher) {
  if (!bridge_sender()) set_bridge_sender(fresh_channel());
  ASSERT_NE(bridge_sender(), nullptr);
  auto call = [](const char* name, const char* args) {
    return invoke_blocking(InvokeCall{name, Json::parse(args), nullptr}).value_or(Reply{});
  };
  Reply none = call("vscode_connected", "{}");
  ASSERT_TRUE(none.ok);
  EXPECT_EQ(none.value, false);
  Reply nobody = call("send_to_vscode", R"({"pattern":"a+","flags":"g"})");
  ASSERT_TRUE(nobody.ok);
  EXPECT_EQ(nobody.value, 0);

  RunningBridge bridge(*bridge_sender());
  Editor a(bridge.port()), b(bridge.port());
  ASSERT_FALSE(a.connect());
  ASSERT_FALSE(b.connect());
  ASSERT_EQ(a.read().value_or(""), kStatus);
  ASSERT_EQ(b.read().value_or(""), kStatus);
  EXPECT_EQ(call("vscode_connected", R"({"ignored":1})").value, true);

  Reply two = call("send_to_vscode", R"({"pattern":"a+","flags":"g"})");
  ASSERT_TRUE(two.ok);
  EXPECT_EQ(two.value, 2);
  const char* bare = R"({"fileUri":null,"flags":"g","pattern":"a+","range":null,"type":"regex:updated"})";
  EXPECT_EQ(a.read().value_or(""), bare);
  EXPECT_EQ(b.read().value_or(""), bare);

  Reply full = call("send_to_vscode",
                    R"({"pattern":"\\d","flags":"gi","fileUri":"file:///w/a.ts","range":{"start":4,"end":{"l":1}}})");
  EXPECT_EQ(full.value, 2);
  const char* with_range =
      R"({"fileUri":"file:///w/a.ts","flags":"gi","pattern":"\\d","range":{"end":{"l":1},"start":4},"type":"regex:updated"})";
  EXPECT_EQ(a.read().value_or(""), with_range);
  EXPECT_EQ(b.read().value_or(""), with_range);

  Reply bad = call("send_to_vscode", R"({"pattern":"a","flags":"g","fileUri":3})");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.value, "invalid args `fileUri` for command `send_to_vscode`: invalid type: integer `3`, expected a string");

  EXPECT_TRUE(a.close());
  EXPECT_TRUE(b.close());
  EXPECT_TRUE(eventually([&] { return call("vscode_connected", "{}").value == false; }));
}

}  // namespace
}  // namespace tb
