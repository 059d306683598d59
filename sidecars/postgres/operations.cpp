// Test and replace: compile, find every match, and write the reply with its
// keys in byte order. An empty text is compiled and searched like any other
// (so "^$" matches it and a bad pattern still draws its compile error), and a
// search that fails for another reason than "no match" is an error reply,
// never a quietly shortened list.
#include "operations.h"

#include <charconv>

#include "tavelbrook/result_limits.h"


namespace tb::postgres {

are::AreFlags parse_flags(std::string_view flags) {
  are::AreFlags f;
  for (const char c : flags) {
    if (c == 'i') f.ignore_case = true;
    if (c == 'x') f.expanded = true;
    if (c == 'n' || c == 'm') f.newline = true;
  }
  return f;
}

void expand_template(std::string& out, std::string_view tmpl, std::string_view text, const are::AreMatch& m) {
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    const char c = tmpl[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (i + 1 >= tmpl.size()) {
      out.push_back('\\');
      break;
    }
    const char d = tmpl[++i];
    if (d == '\\') {
      out.push_back('\\');
    } else if (d == '0' || d == '&') {
      // "\&" is PostgreSQL's own form of the whole match; "\0" is kept for templates written before.
      out.append(text.substr(m.start, m.end - m.start));
    } else if (d >= '1' && d <= '9') {
      const std::size_t g = static_cast<std::size_t>(d - '0');
      if (g <= m.groups.size() && m.groups[g - 1])
        out.append(text.substr(m.groups[g - 1]->first, m.groups[g - 1]->second - m.groups[g - 1]->first));
    } else {
      out.push_back('\\');
      out.push_back(d);
    }
  }
}

namespace {

void append_match(std::string& out, std::string_view text, const are::AreMatch& m) {
  out += "{\"captures\":[";
  for (std::size_t k = 0; k < m.groups.size(); ++k) {
    if (k) out.push_back(',');
    if (m.groups[k]) {
      sidecar::append_json_quoted(out, text.substr(m.groups[k]->first, m.groups[k]->second - m.groups[k]->first));
    } else {
      out += "null";
    }
  }
  out += "],\"groups\":{},\"index\":";
  char digits[24];
  const auto done = std::to_chars(digits, digits + sizeof digits, m.start);
  out.append(digits, done.ptr);
  out += ",\"match\":";
  sidecar::append_json_quoted(out, text.substr(m.start, m.end - m.start));
  out.push_back('}');
}

}  // namespace

void handle_request(const Request& req, std::string& out) {
  if (req.op != "test" && req.op != "replace") {
    out += errorResponse("unknown op: " + req.op);
    return;
  }
  auto compiled = are::compile_regex(req.pattern, parse_flags(req.flags));
  if (auto* err = std::get_if<are::CompileError>(&compiled)) {
    out += errorResponse("Spencer compile: " + err->text());
    return;
  }
  const are::CompiledAre& re = std::get<are::CompiledAre>(compiled);
  auto found = are::find_all_matches(re, req.text, sidecar::kMatchLimit);
  if (auto* err = std::get_if<are::SearchError>(&found)) {
    out += errorResponse("Spencer search: " + err->text());
    return;
  }
  const std::vector<are::AreMatch>& matches = std::get<std::vector<are::AreMatch>>(found);
  // The search stopped where the desktop program's own loops give up.
  const bool past_limit =
      !matches.empty() &&
      sidecar::past_result_limit(matches.size(), matches.back().start == matches.back().end &&
                                                     matches.back().end == req.text.size());
  if (req.op == "test" && past_limit) {
    out += errorResponse(sidecar::kMatchLimitMessage);
    return;
  }
  std::string result;
  if (req.op == "replace") {
    result.reserve(req.text.size());
    std::size_t pos = 0;
    for (const are::AreMatch& m : matches) {
      result.append(req.text, pos, m.start - pos);
      expand_template(result, req.replacement, req.text, m);
      if (result.size() > sidecar::kOutputLimitBytes) {
        out += errorResponse(sidecar::kOutputLimitMessage);
        return;
      }
      pos = m.end;
    }
    if (past_limit) {
      out += errorResponse(sidecar::kReplacementLimitMessage);
      return;
    }
    result.append(req.text, pos, std::string::npos);
    if (result.size() > sidecar::kOutputLimitBytes) {
      out += errorResponse(sidecar::kOutputLimitMessage);
      return;
    }
  }
  out += "{\"engine\":\"spencer\",";
  if (req.op == "test") {
    // Room for the usual match object: its fixed keys, an index and the text.
    std::size_t guess = 32;
    for (const are::AreMatch& m : matches) guess += 56 + (m.end - m.start);
    out.reserve(out.size() + guess);
    out += "\"matches\":[";
    for (std::size_t i = 0; i < matches.size(); ++i) {
      if (i) out.push_back(',');
      append_match(out, req.text, matches[i]);
    }
    out += "],\"status\":\"ok\"}";
    return;
  }
  out.reserve(out.size() + result.size() + 64);
  out += "\"replacements\":[],\"result\":";
  sidecar::append_json_quoted(out, result);
  out += ",\"status\":\"ok_replace\"}";
}

}  // namespace tb::postgres
