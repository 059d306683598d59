// tavelbrook-postgres-engine: answers the engine line protocol with the
// program's own ARE engine, one reply line per request line, on one thread.
//
// The locale is C.UTF-8 so that the engine's character classes and case
// folding (the C library's wide-character functions) are Unicode-aware, as in
// a PostgreSQL database with a UTF-8 collation.
#include <clocale>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/types.h>
#include <string>

#include "operations.h"
#include "request_reader.h"
#include "tavelbrook/line_protocol.h"

namespace {

constexpr const char* kProgram = "tavelbrook-postgres-engine";

// One line without its line feed; false at the end of input or on a read
// error (getline retries reads interrupted by signals).
bool next_line(std::string& line) {
  static char* buf = nullptr;
  static std::size_t cap = 0;
  const ssize_t got = getline(&buf, &cap, stdin);
  if (got <= 0) return false;
  std::size_t len = static_cast<std::size_t>(got);
  if (buf[len - 1] == '\n') --len;
  line.assign(buf, len);
  return true;
}

void request_loop() {
  std::string line;
  for (;;) {
    if (!next_line(line)) return;
    if (!tb::sidecar::is_valid_utf8(line)) return;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    tb::postgres::Request req;
    std::string error;
    std::string reply;
    if (!tb::postgres::read_request(line, req, error)) {
      reply = tb::postgres::errorResponse("bad request JSON: " + error);
    } else {
      reply = tb::postgres::handle_request(req);
    }
    errno = 0;
    if (std::fwrite(reply.data(), 1, reply.size(), stdout) != reply.size() || std::fputc('\n', stdout) == EOF) {
      tb::sidecar::diagnostic(kProgram, std::string("write: ") + std::strerror(errno ? errno : EIO));
      return;
    }
    if (std::fflush(stdout) != 0) {
      tb::sidecar::diagnostic(kProgram, std::string("flush: ") + std::strerror(errno ? errno : EIO));
      return;
    }
  }
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) std::setlocale(LC_ALL, "");
  request_loop();
  return 0;
}
