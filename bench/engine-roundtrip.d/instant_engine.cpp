// The engine side of the host-cost rows of bench/engine-roundtrip: an engine
// program that does no matching, so that a round trip through it is the
// host's own work plus the pipe. It reads each request line through one
// buffer and answers at once: with no match, or, when the pattern is "echo",
// with one match whose text is the request's text, copied as it was escaped
// (no decoding), so that the reply carries as many bytes back as the request
// brought.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void write_all(std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ::_exit(0);
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The request's "text" value, still escaped: the host writes the keys op,
// pattern, flags, text, then flavor, and no key text can occur inside an
// escaped string value since its quotes are escaped.
std::string_view raw_text(std::string_view line) {
  const std::size_t from = line.find(",\"text\":");
  if (from == std::string_view::npos) return "\"\"";
  const std::size_t start = from + 8;
  std::size_t end = line.rfind(",\"flavor\":");
  if (end == std::string_view::npos || end < start) end = line.size() - 1;  // the closing brace
  return line.substr(start, end - start);
}

}  // namespace

int main() {
  std::vector<char> buf(1 << 20);
  std::size_t used = 0, scanned = 0;
  std::string reply;
  while (true) {
    if (used == buf.size()) buf.resize(buf.size() * 2);
    const ssize_t n = ::read(STDIN_FILENO, buf.data() + used, buf.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    used += static_cast<std::size_t>(n);
    while (const void* lf = std::memchr(buf.data() + scanned, '\n', used - scanned)) {
      const std::size_t end = static_cast<const char*>(lf) - buf.data();
      const std::string_view line(buf.data(), end);
      if (line.substr(0, 64).find(",\"pattern\":\"echo\",") != std::string_view::npos) {
        reply = "{\"status\":\"ok\",\"matches\":[{\"match\":";
        reply += raw_text(line);
        reply += ",\"index\":0}]}\n";
        write_all(reply);
      } else {
        write_all("{\"status\":\"ok\",\"matches\":[]}\n");
      }
      std::memmove(buf.data(), buf.data() + end + 1, used - end - 1);
      used -= end + 1;
      scanned = 0;
    }
    scanned = used;
  }
}
