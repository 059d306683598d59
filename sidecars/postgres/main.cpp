// tavelbrook-postgres-engine: answers the engine line protocol with the
// program's own ARE engine, one reply line per request line, on one thread.
//
// The locale is C.UTF-8 so that the engine's character classes and case
// folding (the C library's wide-character functions) are Unicode-aware, as in
// a PostgreSQL database with a UTF-8 collation.
#include <clocale>
#include <csignal>
#include <malloc.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/types.h>
#include <string>
#include <string_view>

#include "operations.h"
#include "request_reader.h"
#include "tavelbrook/line_protocol.h"

namespace {

constexpr const char* kProgram = "tavelbrook-postgres-engine";

// One line without its line feed, in a buffer kept for the next read; false
// at the end of input or on a read error (getline retries reads interrupted
// by signals).
bool next_line(std::string_view& line) {
  static char* buf = nullptr;
  static std::size_t cap = 0;
  const ssize_t got = getline(&buf, &cap, stdin);
  if (got <= 0) return false;
  std::size_t len = static_cast<std::size_t>(got);
  if (buf[len - 1] == '\n') --len;
  line = std::string_view(buf, len);
  return true;
}

void request_loop() {
  std::string_view line;
  tb::postgres::Request req;
  std::string reply;
  for (;;) {
    if (!next_line(line)) return;
    if (!tb::sidecar::is_valid_utf8(line)) return;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::string error;
    reply.clear();
    if (!tb::postgres::read_request(line, req, error)) {
      reply = tb::postgres::errorResponse("bad request JSON: " + error);
    } else {
      tb::postgres::handle_request(req, reply);
    }
    reply.push_back('\n');
    errno = 0;
    if (std::fwrite(reply.data(), 1, reply.size(), stdout) != reply.size()) {
      tb::sidecar::diagnostic(kProgram, std::string("write: ") + std::strerror(errno ? errno : EIO));
      return;
    }
    if (std::fflush(stdout) != 0) {
      tb::sidecar::diagnostic(kProgram, std::string("flush: ") + std::strerror(errno ? errno : EIO));
      return;
    }
    // A very long request leaves no large buffers behind.
    if (reply.capacity() > (std::size_t{64} << 20)) std::string().swap(reply);
  }
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  // Requests carry whole texts: read them in large pieces.
  static char in_buf[1 << 18];
  std::setvbuf(stdin, in_buf, _IOFBF, sizeof in_buf);
  // Each request allocates and frees arrays of a few bytes per character of
  // its text. Served from the heap and kept there after they are freed, the
  // next request finds its pages in place instead of faulting in fresh ones.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) std::setlocale(LC_ALL, "");
  request_loop();
  return 0;
}
