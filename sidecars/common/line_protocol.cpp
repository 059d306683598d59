#include "tavelbrook/line_protocol.h"

#include <cerrno>
#include <cstring>

#include "tavelbrook/system_text.h"

namespace tb::sidecar {

ReadStatus read_line(std::FILE* in, std::string& line, std::size_t max_bytes) {
  line.clear();
  bool any = false;
  bool too_long = false;
  for (;;) {
    const int c = std::getc(in);
    if (c == EOF) {
      if (std::ferror(in)) return ReadStatus::Error;
      if (!any) return ReadStatus::End;
      return too_long ? ReadStatus::TooLong : ReadStatus::Line;
    }
    any = true;
    // The limit counts the line feed too.
    if (line.size() + 1 > max_bytes) too_long = true;
    if (c == '\n') return too_long ? ReadStatus::TooLong : ReadStatus::Line;
    if (too_long) return ReadStatus::TooLong;
    line.push_back(static_cast<char>(c));
  }
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

void append_json_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

std::string json_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_json_quoted(out, text);
  return out;
}

std::string errorResponse(std::string_view message) {
  std::string out = "{\"message\":";
  append_json_quoted(out, message);
  out += ",\"status\":\"error\"}";
  return out;
}

bool write_line(std::FILE* out, std::string_view line) {
  if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) return false;
  if (std::fputc('\n', out) == EOF) return false;
  return std::fflush(out) == 0;
}

void serve_requests(std::string_view program, const std::function<std::string(std::string_view)>& answer,
                    LineRules rules) {
  flockfile(stdin);
  flockfile(stdout);
  // Unbuffered: each reply goes out in one write, so a closed output shows
  // as a failed write of that reply.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::string line;
  for (;;) {
    if (read_line(stdin, line) != ReadStatus::Line) return;
    if (!is_valid_utf8(line)) return;
    std::string_view request = line;
    if (rules.trim_white_space) {
      request = trim_white_space(request);
    } else if (!std::feof(stdin) && !request.empty() && request.back() == '\r') {
      // A carriage return goes only together with a line feed; a last line
      // without one (the input has ended) keeps it.
      request.remove_suffix(1);
    }
    if (request.empty()) continue;
    std::string reply = answer(request);
    reply.push_back('\n');
    if (std::fwrite(reply.data(), 1, reply.size(), stdout) != reply.size()) {
      diagnostic(program, std::string("write: ") + std::strerror(errno));
      return;
    }
    if (std::fflush(stdout) != 0) {
      diagnostic(program, std::string("flush: ") + std::strerror(errno));
      return;
    }
  }
}

void diagnostic(std::string_view program, std::string_view text) {
  std::string line;
  line.reserve(program.size() + text.size() + 3);
  line.append(program).append(": ").append(text).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tb::sidecar
