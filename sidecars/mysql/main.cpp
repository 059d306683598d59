// tavelbrook-mysql-engine: answers the engine line protocol over ICU regular
// expressions (flags i, m, s, x). Replies are compact JSON with every object's
// keys in byte order; offsets are UTF-8 byte offsets into the request's text.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "icu_regex_layer.h"
#include "tavelbrook/json_value.h"
#include "tavelbrook/line_protocol.h"

namespace tb::mysql {
namespace {

using sidecar::errorResponse;
using sidecar::Request;

constexpr std::string_view kProgram = "tavelbrook-mysql-engine";
// Ends in a comma because more keys follow it in both successful replies, and "engine" sorts
// before them.
constexpr std::string_view kEngine = "\"engine\":\"pcre2-icu-fallback\",";

using sidecar::append_json_quoted;

struct Flags {
  bool i = false, m = false, s = false, x = false;
};

// Order and repeats do not matter, and other letters are dropped, including the 'u' that the layer
// would accept.
Flags parse_flags(std::string_view flags) {
  auto has = [&](char c) { return flags.find(c) != std::string_view::npos; };
  return {has('i'), has('m'), has('s'), has('x')};
}

// Call this only when data holds a NUL; for "a\0b" the position is 1.
std::string nul_message(std::string_view what, std::string_view data) {
  return std::string(what) + ": nul byte found in provided data at position: " +
         std::to_string(data.find('\0'));
}

// Takes ownership of a string from the layer.
std::string take_string(char* s) {
  // The bytes are copied before the free, and a null pointer becomes an empty string.
  std::string out = s != nullptr ? s : "";
  std::free(s);
  return out;
}

// Closes the expression on every return path. It must not be copied, or the same handle would be
// closed twice.
struct Handle {
  URegularExpression* re;
  ~Handle() { mysql_regex_free(re); }
};

// On success the caller owns the handle and has to close it; the string alternative is the error
// text.
std::variant<URegularExpression*, std::string> compile_regex(const std::string& pattern, Flags f) {
  std::string flags;
  if (f.i) flags += 'i';
  if (f.m) flags += 'm';
  if (f.s) flags += 's';
  if (f.x) flags += 'x';
  // c_str() would end the pattern at the NUL, and a shorter pattern would be compiled without
  // notice.
  if (pattern.find('\0') != std::string::npos) return nul_message("pattern", pattern);
  char* error = nullptr;
  URegularExpression* re = mysql_regex_compile(pattern.c_str(), flags.c_str(), &error);
  if (re != nullptr) return re;
  if (error != nullptr) return take_string(error);
  return std::string("unknown compile error");
}

// Takes byte offsets with 0 <= start <= end: cut("aéb", 1, 3) gives "é".
std::string cut(const std::string& text, int32_t start, int32_t end) {
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::string run_test(const Request& req) {
  auto compiled = compile_regex(req.pattern, parse_flags(req.flags));
  if (auto* err = std::get_if<std::string>(&compiled)) return errorResponse("compile: " + *err);
  const Handle handle{std::get<URegularExpression*>(compiled)};
  // The layer takes NUL-terminated text: a NUL would silently cut the text
  // short, so it is refused rather than answered with fewer matches.
  if (req.text.find('\0') != std::string::npos) return errorResponse(nul_message("text", req.text));

  int32_t count = 0;
  UErrorCode failure = U_ZERO_ERROR;
  const char* limit = nullptr;
  MatchRecord* table = find_matches(handle.re, req.text.c_str(), &count, &failure, &limit);
  // A search stopped by a limit still returns its table, so it is freed before the error goes out.
  if (limit != nullptr) {
    mysql_match_result_free(table, count);
    return errorResponse(limit);
  }
  std::string matches;
  for (int32_t i = 0; i < count; ++i) {
    if (i) matches.push_back(',');
    matches += "{\"captures\":[";
    const int32_t groups = mysql_match_get_group_count(table, i);
    for (int32_t j = 0; j < groups; ++j) {
      if (j) matches.push_back(',');
      const int32_t gs = mysql_match_get_group_start(table, i, j);
      const int32_t ge = mysql_match_get_group_end(table, i, j);
      // A group that took no part becomes null, while one that matched nothing at a real position
      // becomes "".
      if (gs < 0 || ge < 0) matches += "null";
      else append_json_quoted(matches, cut(req.text, gs, ge));
    }
    const int32_t start = mysql_match_get_start(table, i);
    // The keys are written by hand, so captures, groups, index, match must stay in this order to
    // remain sorted.
    matches += "],\"groups\":{},\"index\":" + std::to_string(start) + ",\"match\":";
    append_json_quoted(matches, cut(req.text, start, mysql_match_get_end(table, i)));
    matches.push_back('}');
  }
  mysql_match_result_free(table, count);
  // Matches found before a failure are thrown away, so a partial list is never sent as ok.
  if (failure != U_ZERO_ERROR) return errorResponse(std::string("search: ") + u_errorName(failure));
  return "{" + std::string(kEngine) + "\"matches\":[" + matches + "],\"status\":\"ok\"}";
}

std::string run_replace(const Request& req) {
  auto compiled = compile_regex(req.pattern, parse_flags(req.flags));
  if (auto* err = std::get_if<std::string>(&compiled)) return errorResponse("compile: " + *err);
  const Handle handle{std::get<URegularExpression*>(compiled)};
  if (req.text.find('\0') != std::string::npos) return errorResponse(nul_message("text", req.text));
  if (req.replacement.find('\0') != std::string::npos)
    return errorResponse(nul_message("replacement", req.replacement));

  UErrorCode failure = U_ZERO_ERROR;
  const char* limit = nullptr;
  // take_string frees the layer's buffer at once, so the returns below have nothing to release.
  const std::string result =
      take_string(replace_all(handle.re, req.text.c_str(), req.replacement.c_str(), &failure, &limit));
  if (limit != nullptr) return errorResponse(limit);
  // An unchanged copy of the text would pass for "nothing to replace".
  if (failure != U_ZERO_ERROR) return errorResponse(std::string("replace: ") + u_errorName(failure));
  std::string reply = "{" + std::string(kEngine) + "\"replacements\":[],\"result\":";
  append_json_quoted(reply, result);
  reply += ",\"status\":\"ok_replace\"}";
  return reply;
}

// Turns one request line into one reply. A malformed request or an unknown op also gets an error
// reply, so replies stay in step with requests.
std::string answer(std::string_view line) {
  auto parsed = sidecar::parse_request(line, 127);
  if (auto* err = std::get_if<std::string>(&parsed)) return errorResponse("bad request JSON: " + *err);
  const Request& req = std::get<Request>(parsed);
  if (req.op == "test") return run_test(req);
  if (req.op == "replace") return run_replace(req);
  return errorResponse("unknown op: " + req.op);
}

}  // namespace
}  // namespace tb::mysql

int main() {
  // With SIGPIPE ignored, writing to a pipe whose reader has gone fails with an error instead of
  // killing the process.
  std::signal(SIGPIPE, SIG_IGN);
  tb::sidecar::serve_requests(tb::mysql::kProgram, tb::mysql::answer);
  return 0;
}
