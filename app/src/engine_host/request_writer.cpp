// The request writer.
//
// Written by hand rather than through a JSON library: the key order is part
// of the protocol, and the escapes are exactly the ones JSON requires (short
// escapes where JSON has them, \u00xx with lower-case digits for the other
// control characters, every other byte copied raw, DEL and non-ASCII
// included), the same the engine programs write with the line protocol's
// own scan and escapes. No raw line feed can therefore appear inside a
// request line.
#include "engine_host/request_writer.h"

#include <algorithm>
#include <cstddef>

#include "tavelbrook/line_protocol.h"

namespace tb {
namespace {

constexpr std::size_t kScanWindow = 64 * 1024;

// Gathers the small parts of a request line (keys, escapes, short values)
// and hands them on in pieces of some kilobytes; a long run of text that
// needs no escape goes to the sink as it stands, without a copy.
class LineOut {
 public:
  explicit LineOut(const RequestSink& sink) : sink_(sink) {
    pending_.reserve(kPiece + kPassThrough);
  }

  void put(char c) {
    if (failed_) return;
    pending_ += c;
    if (pending_.size() >= kPiece) flush();
  }

  void put(std::string_view s) {
    if (failed_) return;
    pending_.append(s);
    if (pending_.size() >= kPiece) flush();
  }

  // A run of one of the request's own texts.
  void put_run(std::string_view s) {
    if (s.size() < kPassThrough) return put(s);
    flush();
    if (!failed_) failed_ = sink_(s, true);
  }

  std::optional<std::string> finish() {
    flush();
    return failed_;
  }

 private:
  static constexpr std::size_t kPiece = 16 * 1024;
  static constexpr std::size_t kPassThrough = 4 * 1024;

  void flush() {
    if (!failed_ && !pending_.empty()) failed_ = sink_(pending_, false);
    pending_.clear();
  }

  const RequestSink& sink_;
  std::string pending_;
  std::optional<std::string> failed_;
};

void put_quoted(LineOut& out, const std::string& text) {
  out.put('"');
  const char* p = text.data();
  const char* const end = p + text.size();
  char buf[6];
  while (p < end) {
    // Subject texts are large and mostly plain: the run of bytes that need
    // no escape goes on in one piece. The look-ahead is bounded, so that the
    // front of a long text is on its way before its end has been scanned.
    const std::size_t window = std::min<std::size_t>(end - p, kScanWindow);
    const std::size_t run = sidecar::plain_json_run(p, window);
    out.put_run(std::string_view(p, run));
    p += run;
    if (run == window) continue;
    out.put(sidecar::json_escape(static_cast<unsigned char>(*p++), buf));
  }
  out.put('"');
}

void put_field(LineOut& out, bool first, const char* key, const std::string& value) {
  if (!first) out.put(',');
  out.put('"');
  out.put(key);
  out.put("\":");
  put_quoted(out, value);
}

}  // namespace

std::optional<std::string> write_sidecar_request(const SidecarRequest& request,
                                                 const RequestSink& sink) {
  LineOut out(sink);
  out.put('{');
  put_field(out, true, "op", request.op);
  put_field(out, false, "pattern", request.pattern);
  put_field(out, false, "flags", request.flags);
  put_field(out, false, "text", request.text);
  if (request.replacement) put_field(out, false, "replacement", *request.replacement);
  if (request.flavor) put_field(out, false, "flavor", *request.flavor);
  out.put('}');
  return out.finish();
}

std::string write_sidecar_request(const SidecarRequest& request) {
  std::string line;
  line.reserve(128 + request.pattern.size() + request.text.size() +
               (request.replacement ? request.replacement->size() : 0));
  write_sidecar_request(request,
                        [&line](std::string_view piece, bool) -> std::optional<std::string> {
                          line.append(piece);
                          return std::nullopt;
                        });
  return line;
}

}  // namespace tb
