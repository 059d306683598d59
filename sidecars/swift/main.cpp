// tavelbrook-swift-engine: answers the engine line protocol with the
// semantics of the platform's regular-expression class (ICU underneath).
// Replies put `status` first; offsets are UTF-16 code units.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "group_names.h"
#include "regex_class.h"
#include "tavelbrook/json_value.h"
#include "tavelbrook/line_protocol.h"

namespace tb::swift {
namespace {

constexpr std::string_view kProgram = "tavelbrook-swift-engine";

// The escape rules of the protocol's replies are the shared quoting's.
void jsonEscape(std::string& out, std::string_view text) { sidecar::append_json_quoted(out, text); }

// The message goes through the JSON quoting because it can hold request text, such as the pattern
// or an unknown op.
std::string errorResponse(std::string_view message) {
  std::string out = "{\"status\":\"error\",\"message\":";
  jsonEscape(out, message);
  out.push_back('}');
  return out;
}

// Letters not tested here are ignored, and order and repeats make no difference. Here m concerns
// the line anchors and s the dot, whereas the Ruby engine takes both letters for the dot.
std::uint32_t options_for(std::string_view flags) {
  std::uint32_t o = 0;
  if (flags.find('i') != std::string_view::npos) o |= kCaseInsensitive;
  if (flags.find('x') != std::string_view::npos) o |= kAllowCommentsAndWhitespace;
  if (flags.find('s') != std::string_view::npos) o |= kDotMatchesLineSeparators;
  if (flags.find('m') != std::string_view::npos) o |= kAnchorsMatchLines;
  return o;
}

// The range must be one that was found: callers rule out kNotFound first, because the location is
// cast to an unsigned offset.
std::string piece(std::u16string_view text, Range r) {
  return to_utf8(text.substr(static_cast<std::size_t>(r.location), static_cast<std::size_t>(r.length)));
}

// Captures go straight to the output while the named groups are gathered aside, since their object
// follows the closed array. For (?<y>\d+)-(\d+)? on "12-" the result is match "12-", index 0,
// captures ["12",null] and groups {"y":"12"}.
void matchObjectJson(std::string& out, const CheckingResult& m, std::u16string_view text,
                     const GroupNames& names) {
  out += "{\"match\":";
  jsonEscape(out, piece(text, m.ranges[0]));
  out += ",\"index\":" + std::to_string(m.ranges[0].location) + ",\"captures\":[";
  std::string groups;
  for (std::size_t i = 1; i < m.ranges.size(); ++i) {
    if (i > 1) out.push_back(',');
    // The null keeps later captures at their places, so entry i - 1 is group i. A named group that
    // took no part is left out of groups altogether.
    if (m.ranges[i].location == kNotFound) {
      out += "null";
      continue;
    }
    const std::string captured = piece(text, m.ranges[i]);
    jsonEscape(out, captured);
    if (auto name = lookupGroupName(static_cast<std::int32_t>(i), names)) {
      if (!groups.empty()) groups.push_back(',');
      jsonEscape(groups, *name);
      groups.push_back(':');
      jsonEscape(groups, captured);
    }
  }
  out += "],\"groups\":{" + groups + "}}";
}

// The UTF-16 copies of pattern and text stay in locals because the name scan reads the pattern
// again after the search, and ICU reads the subject in place while it searches.
std::string runTestRequest(const std::string& pattern, const std::string& flags, const std::string& text) {
  const std::u16string source = to_utf16(pattern);
  auto compiled = RegularExpression::create(source, options_for(flags));
  if (auto* err = std::get_if<std::string>(&compiled)) return errorResponse("compile: " + *err);
  const std::u16string subject = to_utf16(text);
  const RegularExpression& re = std::get<RegularExpression>(compiled);
  auto found = re.matches(subject);
  if (auto* err = std::get_if<std::string>(&found)) return errorResponse("search: " + *err);
  // Reaching the limit fails the whole request; the matches found so far are not sent.
  if (auto* stop = std::get_if<LimitReached>(&found)) return errorResponse(stop->message);
  const GroupNames names =
      scanGroupNames(source, [&](std::u16string_view name) { return re.group_number(name); });
  std::string out = "{\"status\":\"ok\",\"matches\":[";
  bool first = true;
  for (const CheckingResult& m : std::get<std::vector<CheckingResult>>(found)) {
    if (!first) out.push_back(',');
    first = false;
    matchObjectJson(out, m, subject, names);
  }
  out += "]}";
  return out;
}

std::string runReplaceRequest(const std::string& pattern, const std::string& flags, const std::string& text,
                              const std::string& replacement) {
  auto compiled = RegularExpression::create(to_utf16(pattern), options_for(flags));
  if (auto* err = std::get_if<std::string>(&compiled)) return errorResponse("compile: " + *err);
  // Both converted strings are temporaries that live until this full expression ends, which covers
  // the whole search. The result owns its text and does not point into them.
  auto result = std::get<RegularExpression>(compiled).replace_matches(to_utf16(text), to_utf16(replacement));
  if (auto* err = std::get_if<std::string>(&result)) return errorResponse("replace: " + *err);
  if (auto* stop = std::get_if<LimitReached>(&result)) return errorResponse(stop->message);
  std::string out = "{\"status\":\"ok_replace\",\"result\":";
  jsonEscape(out, to_utf8(std::get<std::u16string>(result)));
  out.push_back('}');
  return out;
}

// Any JSON object is a request; any other value, or a line that is not
// JSON, is not. A key that is absent or not a string keeps its default.
std::string answer(std::string_view line) {
  // A byte-order mark before the object is passed over.
  if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  sidecar::JsonParseError error;
  std::optional<sidecar::JsonValue> value = sidecar::parse_json(line, error);
  if (!value || !value->is_object()) return errorResponse("bad request JSON");
  const sidecar::Request request = sidecar::request_from(std::move(*value));
  if (request.op == "test") return runTestRequest(request.pattern, request.flags, request.text);
  if (request.op == "replace")
    return runReplaceRequest(request.pattern, request.flags, request.text, request.replacement);
  return errorResponse("unknown op: " + request.op);
}

// Handles one line at a time, so replies come out in the order of the requests. Both stream locks
// are held for the whole loop; they are recursive, so stdio calls on this thread still work. The
// buffering mode has to be set before anything is written to stdout.
void request_loop() {
  flockfile(stdin);
  flockfile(stdout);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::string line;
  for (;;) {
    if (sidecar::read_line(stdin, line) != sidecar::ReadStatus::Line) return;
    // Lines ending in CRLF are read like those ending in LF. If the end of input has been met, a
    // final carriage return stays part of the line.
    if (!std::feof(stdin) && !line.empty() && line.back() == '\r') line.pop_back();
    // An empty line gets no reply, so a client must not wait for one.
    if (line.empty()) continue;
    // Ill-formed bytes are read as U+FFFD, so such a line is still answered.
    std::string reply = sidecar::is_valid_utf8(line) ? answer(line) : answer(to_utf8(to_utf16(line)));
    // The line feed joins the reply before the write, so one fwrite call carries the complete
    // line.
    reply.push_back('\n');
    // After a short write the output may stop in the middle of a line, so the loop ends instead of
    // adding further replies.
    if (std::fwrite(reply.data(), 1, reply.size(), stdout) != reply.size()) {
      sidecar::diagnostic(kProgram, std::string("write: ") + std::strerror(errno));
      return;
    }
    if (std::fflush(stdout) != 0) {
      sidecar::diagnostic(kProgram, std::string("flush: ") + std::strerror(errno));
      return;
    }
  }
}

}  // namespace
}  // namespace tb::swift

int main() {
  // With SIGPIPE ignored, writing to a closed pipe fails with an error that the loop reports,
  // instead of killing the process. The exit status is 0 in that case too.
  std::signal(SIGPIPE, SIG_IGN);
  tb::swift::request_loop();
  return 0;
}
