// tavelbrook-ruby-engine: answers the engine line protocol with Onigmo in
// Ruby syntax. One request line in, one reply line out, flushed before the
// next read; replies are compact JSON with every object's keys in byte order.
// Offsets are UTF-8 byte offsets into the request's text.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <string_view>

#include "onigmo_glue.h"
#include "ruby_template.h"
#include "tavelbrook/json_value.h"
#include "tavelbrook/line_protocol.h"
#include "tavelbrook/result_limits.h"
#include "tavelbrook/system_text.h"

namespace tb::ruby {
namespace {

using sidecar::errorResponse;
using sidecar::trim_white_space;
using sidecar::Request;

constexpr std::string_view kProgram = "tavelbrook-ruby-engine";

using sidecar::append_json_quoted;

void append_match(std::string& out, const RubyMatch& m, std::string_view text) {
  auto span_text = [&](Span s) { return text.substr(s.start, s.end - s.start); };
  out += "{\"captures\":[";
  for (std::size_t k = 0; k < m.spans.size(); ++k) {
    if (k) out.push_back(',');
    if (m.spans[k]) append_json_quoted(out, span_text(*m.spans[k]));
    else out += "null";
  }
  out += "],\"groups\":{";
  bool first = true;
  for (const auto& [name, span] : m.named) {  // std::map: names in byte order
    if (!first) out.push_back(',');
    first = false;
    append_json_quoted(out, name);
    out.push_back(':');
    append_json_quoted(out, span_text(span));
  }
  out += "},\"index\":" + std::to_string(m.start) + ",\"match\":";
  append_json_quoted(out, span_text({m.start, m.end}));
  out.push_back('}');
}

// Compiles and searches; on failure `reply` already holds the error reply.
bool search(const Request& req, std::vector<RubyMatch>& matches, std::string& reply) {
  auto compiled = compile_regex(req.pattern, parse_flags(req.flags));
  if (auto* err = std::get_if<CompileError>(&compiled)) {
    reply = errorResponse("compile: " + err->text());
    return false;
  }
  auto found = find_all_matches(std::get<RubyRegex>(compiled), req.text);
  if (auto* err = std::get_if<SearchError>(&found)) {
    reply = errorResponse("search: " + err->message);
    return false;
  }
  matches = std::move(std::get<std::vector<RubyMatch>>(found));
  return true;
}

// An empty text is searched like any other, so that `^$` finds its empty
// match and a broken pattern is reported whatever the text.
std::string run_test(const Request& req) {
  std::vector<RubyMatch> matches;
  std::string reply;
  if (!search(req, matches, reply)) return reply;
  if (stopped_at_limit(matches, req.text)) return errorResponse(sidecar::kMatchLimitMessage);
  reply = "{\"matches\":[";
  for (std::size_t i = 0; i < matches.size(); ++i) {
    if (i) reply.push_back(',');
    append_match(reply, matches[i], req.text);
  }
  reply += "],\"status\":\"ok\"}";
  return reply;
}

std::string run_replace(const Request& req) {
  std::vector<RubyMatch> matches;
  std::string reply;
  if (!search(req, matches, reply)) return reply;
  std::string result;
  result.reserve(req.text.size() + 16);
  std::string triples;
  std::size_t pos = 0;
  for (const RubyMatch& m : matches) {
    result.append(req.text, pos, m.start - pos);
    const std::string inserted = expand_ruby_template(req.replacement, m, req.text);
    if (!triples.empty()) triples.push_back(',');
    triples += '[' + std::to_string(m.start) + ',' + std::to_string(m.end) + ',';
    append_json_quoted(triples, inserted);
    triples.push_back(']');
    result += inserted;
    if (result.size() > sidecar::kOutputLimitBytes) return errorResponse(sidecar::kOutputLimitMessage);
    pos = m.end;
  }
  if (stopped_at_limit(matches, req.text)) return errorResponse(sidecar::kReplacementLimitMessage);
  result.append(req.text, pos);
  if (result.size() > sidecar::kOutputLimitBytes) return errorResponse(sidecar::kOutputLimitMessage);
  reply = "{\"replacements\":[" + triples + "],\"result\":";
  append_json_quoted(reply, result);
  reply += ",\"status\":\"ok_replace\"}";
  return reply;
}

std::string answer(std::string_view line) {
  auto parsed = sidecar::parse_request(line, 128);
  if (auto* err = std::get_if<std::string>(&parsed)) return errorResponse("bad request JSON: " + *err);
  const Request& req = std::get<Request>(parsed);
  if (req.op == "test") return run_test(req);
  if (req.op == "replace") return run_replace(req);
  return errorResponse("unknown op: " + req.op);
}

}  // namespace
}  // namespace tb::ruby

int main() {
  // libruby opens descriptors of its own while it starts; were one of the
  // standard three closed, it could take that number and replies would go
  // into Ruby's descriptor. A read-only /dev/null holds the place: reads see
  // the end of input and writes fail as on a closed descriptor.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int held = open("/dev/null", O_RDONLY);
      if (held != fd && held >= 0) {
        dup2(held, fd);
        close(held);
      }
    }
  }
  tb::ruby::init_onigmo();
  // A closed output must show as a failed write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  tb::sidecar::serve_requests(tb::ruby::kProgram, tb::ruby::answer, {.trim_white_space = true});
  return 0;
}
