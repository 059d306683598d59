// <utility> first: Boost 1.74's awaitable.hpp uses std::exchange without it.
#include <utility>

#include "ws_server/ws_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include <fcntl.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "ws_server/bridge_messages.h"

namespace tb {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

// The WebSocket layer's usual ceiling on one message. It stays above the test
// core's 10,000,000-byte text limit, so an over-long test text is answered
// with the core's own error rather than cut off as a read error.
constexpr std::size_t kMaxMessageBytes = 64 * 1024 * 1024;

// A client that connects but never finishes its opening handshake would hold
// a subscription, and so count as a connected editor, for ever.
constexpr auto kHandshakeTimeLimit = std::chrono::seconds(30);

constexpr unsigned kBackoffBaseMs = 100;
constexpr unsigned kBackoffShiftCap = 5;

void log_to_stderr(const std::string& line) {
  std::string out = line + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
}

auto awaitable_with(error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

// The io_context, as seen from publishing threads. Cleared before the
// io_context goes, so a publish racing with shutdown posts nothing.
struct WakeTarget {
  std::mutex mutex;
  asio::io_context* io = nullptr;
};

// One connected editor. Lives on the bridge thread only; shared by its
// reading task and its forwarding task, the last of which releases it.
struct Connection : std::enable_shared_from_this<Connection> {
  Connection(tcp::socket socket, std::string peer_text, BridgePublisher pub, BridgeSubscription sub,
             const BridgeLog& log_fn)
      : ws(std::move(socket)),
        peer(std::move(peer_text)),
        publisher(std::move(pub)),
        subscription(std::move(sub)),
        log(log_fn),
        write_done(ws.get_executor()),
        arrived(ws.get_executor()) {
    write_done.expires_at(asio::steady_timer::time_point::max());
    arrived.expires_at(asio::steady_timer::time_point::max());
  }

  websocket::stream<beast::tcp_stream> ws;
  std::string peer;  // address:port, in every diagnostic line
  BridgePublisher publisher;
  BridgeSubscription subscription;
  const BridgeLog& log;
  // Timers that never expire, used as wake-up signals: cancelling one ends
  // every wait on it.
  asio::steady_timer write_done;  // a write finished
  asio::steady_timer arrived;     // the channel has something new
  bool writing = false;
  bool ended = false;

  void end() {
    if (ended) return;
    ended = true;
    write_done.cancel();
    arrived.cancel();
    beast::get_lowest_layer(ws).close();  // aborts the other task's pending read or write
  }
};

asio::awaitable<void> wait_for_signal(asio::steady_timer& signal) {
  error_code ignored;
  co_await signal.async_wait(awaitable_with(ignored));
}

// Sends one text frame once no other write of this connection is under way
// (the reading and the forwarding task both write).
asio::awaitable<error_code> send_text(std::shared_ptr<Connection> c, const std::string& text) {
  while (c->writing && !c->ended) co_await wait_for_signal(c->write_done);
  if (c->ended) co_return asio::error::operation_aborted;
  c->writing = true;
  error_code ec;
  co_await c->ws.async_write(asio::buffer(text), awaitable_with(ec));
  c->writing = false;
  c->write_done.cancel();
  co_return ec;
}

// Forwards the channel to the client: every message, or a lag notice. Reads
// the next one only after the previous write finished, so a client that stops
// reading falls behind the channel instead of piling up memory here.
asio::awaitable<void> forward_channel(std::shared_ptr<Connection> c) {
  while (!c->ended) {
    std::optional<BridgeReceive> next = c->subscription.try_receive();
    if (!next) {
      co_await wait_for_signal(c->arrived);
      continue;
    }
    std::string text;
    if (next->message) {
      text = std::move(*next->message);
    } else {
      c->log("WS client " + c->peer + " lagged, dropped " + std::to_string(next->dropped) +
             " broadcast messages");
      text = bridge_lagged_message(next->dropped);
    }
    if (co_await send_text(c, text)) break;
  }
  c->end();
}

// The origin check happens here, before the WebSocket layer answers: a page
// in a browser can open a WebSocket to any loopback port, and its Origin
// header is the only mark it cannot leave out.
asio::awaitable<bool> handshake(std::shared_ptr<Connection> c) {
  auto& stream = beast::get_lowest_layer(c->ws);
  beast::flat_buffer buffer;
  http::request_parser<http::empty_body> parser;
  error_code ec;
  stream.expires_after(kHandshakeTimeLimit);
  co_await http::async_read(stream, buffer, parser, awaitable_with(ec));
  if (ec) {
    c->log("WS handshake failed from " + c->peer + ": " + ec.message());
    co_return false;
  }
  const http::request<http::empty_body>& request = parser.get();
  std::optional<std::string_view> origin;
  if (auto it = request.find(http::field::origin); it != request.end())
    origin = std::string_view(it->value().data(), it->value().size());
  if (!editor_origin_allowed(origin)) {
    http::response<http::string_body> refusal{http::status::forbidden, request.version()};
    refusal.set(http::field::content_type, "text/plain");
    refusal.keep_alive(false);
    refusal.body() = "This WebSocket only serves the editor extension.\n";
    refusal.prepare_payload();
    co_await http::async_write(stream, refusal, awaitable_with(ec));
    c->log("WS handshake failed from " + c->peer + ": origin " + std::string(*origin) +
           " is not allowed");
    co_return false;
  }
  stream.expires_never();
  websocket::stream_base::timeout limits{};
  limits.handshake_timeout = kHandshakeTimeLimit;
  limits.idle_timeout = websocket::stream_base::none();  // a silent editor stays connected
  limits.keep_alive_pings = false;
  c->ws.set_option(limits);
  c->ws.read_message_max(kMaxMessageBytes);
  c->ws.auto_fragment(false);
  co_await c->ws.async_accept(request, awaitable_with(ec));
  if (ec) {
    c->log("WS handshake failed from " + c->peer + ": " + ec.message());
    co_return false;
  }
  c->ws.text(true);  // everything the bridge sends is text
  co_return true;
}

bool quiet_end(const error_code& ec) {
  return ec == websocket::error::closed || ec == asio::error::eof || ec == http::error::end_of_stream;
}

asio::awaitable<void> handle_client(std::shared_ptr<Connection> c) {
  if (!co_await handshake(c)) {
    c->end();
    co_return;
  }
  if (error_code ec = co_await send_text(c, bridge_status_message())) {
    c->log("WS initial status send failed from " + c->peer + ": " + ec.message());
    c->end();
    co_return;
  }
  asio::co_spawn(c->ws.get_executor(), forward_channel(c), asio::detached);

  // Pings are answered, and a Close returned, by the WebSocket layer while it reads.
  while (!c->ended) {
    beast::flat_buffer buffer;
    error_code ec;
    co_await c->ws.async_read(buffer, awaitable_with(ec));
    if (c->ended) break;
    if (ec) {
      if (!quiet_end(ec)) c->log("WS read error from " + c->peer + ": " + ec.message());
      break;
    }
    std::string text = beast::buffers_to_string(buffer.data());
    if (!c->ws.got_text()) {
      if (std::optional<std::string> bad = utf8_error(text)) {
        c->log("WS binary frame from " + c->peer + ": not UTF-8 JSON: " + *bad + " (" +
               std::to_string(text.size()) + " bytes)");
        continue;
      }
    }
    std::optional<std::string> reply;
    try {
      reply = reply_to_editor_text(text, c->log);
    } catch (const std::exception& e) {
      // No client may end the bridge; the test core's own failures come back
      // as values, so this is only ever a resource failure.
      c->log("WS request from " + c->peer + " failed: " + e.what());
      break;
    }
    if (!reply) {
      c->publisher.send(std::move(text));  // with nobody listening it is simply dropped
      continue;
    }
    if (co_await send_text(c, *reply)) break;
  }
  c->end();
}

// The program starts child processes (the web engine's, the engine programs)
// that would otherwise inherit the bridge's sockets: a child could keep the
// port bound after the program ends, or keep a closed editor connection open.
template <typename Socket>
void close_on_exec(Socket& socket) {
  const int fd = socket.native_handle();
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

std::string peer_text(const tcp::socket& socket) {
  error_code ec;
  tcp::endpoint remote = socket.remote_endpoint(ec);
  if (ec) return "unknown peer";
  return remote.address().to_string() + ":" + std::to_string(remote.port());
}

}  // namespace

unsigned accept_backoff_ms(std::uint32_t failures) {
  return kBackoffBaseMs << std::min<std::uint32_t>(failures, kBackoffShiftCap);
}

struct EditorBridgeServer::Impl {
  Impl(BridgePublisher sender_handle, std::uint16_t requested, BridgeLog log_fn)
      : sender(std::move(sender_handle)),
        requested_port(requested),
        log(log_fn ? std::move(log_fn) : BridgeLog(log_to_stderr)),
        wake(std::make_shared<WakeTarget>()),
        io(std::make_unique<asio::io_context>(1)),
        acceptor(*io) {
    wake->io = io.get();
  }

  ~Impl() {
    {
      std::lock_guard lock(wake->mutex);
      wake->io = nullptr;
    }
    error_code ignored;
    acceptor.close(ignored);
    // Destroying the io_context destroys the suspended connection tasks, and
    // with them their sockets and subscriptions.
    io.reset();
  }

  asio::awaitable<void> accept_loop() {
    std::uint32_t failures = 0;
    asio::steady_timer pause(*io);
    for (;;) {
      tcp::socket socket(*io);
      error_code ec;
      co_await acceptor.async_accept(socket, awaitable_with(ec));
      if (ec) {
        if (failures < UINT32_MAX) ++failures;
        const unsigned ms = accept_backoff_ms(failures);
        log("WS accept error (" + std::to_string(failures) + "x): " + ec.message() +
            " \u2014 backing off " + std::to_string(ms) + " ms");
        pause.expires_after(std::chrono::milliseconds(ms));
        co_await pause.async_wait(awaitable_with(ec));
        continue;
      }
      failures = 0;
      close_on_exec(socket);
      // Subscribed at the accept, before the handshake: what is published
      // from now on waits for this client and follows its status message.
      std::string peer = peer_text(socket);
      auto connection = std::make_shared<Connection>(std::move(socket), std::move(peer), sender,
                                                     sender.subscribe(), log);
      std::weak_ptr<Connection> weak = connection;
      connection->subscription.set_waker([target = wake, weak] {
        std::lock_guard lock(target->mutex);
        if (!target->io) return;
        asio::post(*target->io, [weak] {
          if (auto c = weak.lock()) c->arrived.cancel();
        });
      });
      asio::co_spawn(*io, handle_client(std::move(connection)), asio::detached);
    }
  }

  BridgePublisher sender;
  std::uint16_t requested_port;
  BridgeLog log;
  std::shared_ptr<WakeTarget> wake;
  std::unique_ptr<asio::io_context> io;
  tcp::acceptor acceptor;
  bool bound = false;
};

EditorBridgeServer::EditorBridgeServer(BridgePublisher sender, std::uint16_t port, BridgeLog log)
    : impl_(std::make_unique<Impl>(std::move(sender), port, std::move(log))) {}

EditorBridgeServer::~EditorBridgeServer() = default;

bool EditorBridgeServer::bind() {
  Impl& s = *impl_;
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), s.requested_port);
  error_code ec;
  s.acceptor.open(endpoint.protocol(), ec);
  if (!ec) close_on_exec(s.acceptor);
  if (!ec) s.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(endpoint, ec);
  if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    const std::string port = std::to_string(s.requested_port);
    if (ec == asio::error::address_in_use) {
      s.log("WS server: port " + port +
            " already in use \u2014 VS Code bridge disabled in this instance. Quit the other "
            "TavelBrook to restore it.");
    } else {
      s.log("WS server failed to bind on port " + port + ": " + ec.message());
    }
    error_code ignored;
    s.acceptor.close(ignored);
    return false;
  }
  s.bound = true;
  return true;
}

std::uint16_t EditorBridgeServer::port() const {
  error_code ec;
  const tcp::endpoint local = impl_->acceptor.local_endpoint(ec);
  return ec ? 0 : local.port();
}

void EditorBridgeServer::run() {
  if (!impl_->bound) return;
  asio::co_spawn(*impl_->io, impl_->accept_loop(), asio::detached);
  impl_->io->run();
}

void EditorBridgeServer::stop() { impl_->io->stop(); }

void run_ws_server(BridgePublisher sender, std::uint16_t port) {
  std::optional<EditorBridgeServer> server;
  try {
    server.emplace(std::move(sender), port);
  } catch (const std::exception& e) {
    // Without its event loop the bridge cannot exist, and the program treats
    // a failure of its own machinery as the end.
    std::fprintf(stderr,
                 "tavelbrook: fatal: cannot create the runtime for the WebSocket server: %s\n",
                 e.what());
    std::_Exit(1);
  }
  if (server->bind()) server->run();
}

}  // namespace tb
