// The request writer.
//
// Written by hand rather than through a JSON library: the key order is part
// of the protocol, and the escapes are exactly the ones JSON requires (short
// escapes where JSON has them, \u00xx with lower-case digits for the other
// control characters, every other byte copied raw, DEL and non-ASCII
// included). No raw line feed can therefore appear inside a request line.
#include "engine_host/request_writer.h"

namespace tb {
namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

void append_quoted(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    // Copy the run of bytes that need no escape in one go: subject texts are
    // large and mostly plain.
    const char* run = p;
    while (p < end && !needs_escape(static_cast<unsigned char>(*p))) ++p;
    out.append(run, p);
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p++);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out += '"';
}

void append_field(std::string& out, const char* key, const std::string& value) {
  if (out.size() > 1) out += ',';
  out += '"';
  out += key;
  out += "\":";
  append_quoted(out, value);
}

}  // namespace

std::string write_sidecar_request(const SidecarRequest& request) {
  std::string out;
  out.reserve(128 + request.pattern.size() + request.text.size() +
              (request.replacement ? request.replacement->size() : 0));
  out += '{';
  append_field(out, "op", request.op);
  append_field(out, "pattern", request.pattern);
  append_field(out, "flags", request.flags);
  append_field(out, "text", request.text);
  if (request.replacement) append_field(out, "replacement", *request.replacement);
  if (request.flavor) append_field(out, "flavor", *request.flavor);
  out += '}';
  return out;
}

}  // namespace tb
