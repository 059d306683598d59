// The engine line protocol as the C++ engine programs speak it: one request
// line in, exactly one reply line out, flushed before the next read.
//
// Replies are written by each program with its own key order; this file gives
// the pieces they share: reading lines, UTF-8 checks, the JSON string escape
// and writing one flushed reply line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace tb::sidecar {

enum class ReadStatus {
  Line,     // `line` holds one line, without its line feed
  End,      // end of input, nothing read
  TooLong,  // the line (line feed included) is longer than the limit
  Error,    // the read failed
};

// Reads one line. A last line without a line feed still counts as a line.
// A trailing carriage return is kept: the JSON reader treats it as space.
// A line over the limit is read to its end, so the next call reads the line
// after it.
ReadStatus read_line(std::FILE* in, std::string& line,
                     std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

bool is_valid_utf8(std::string_view text);

// Length of the leading run of bytes that a JSON string holds as they are:
// no quote, no backslash, no control character.
std::size_t plain_json_run(const char* p, std::size_t n);

// What stands in a JSON string for a byte that plain_json_run stops at:
// \" \\ \b \f \n \r \t by name, other control characters as \u00 and two
// lower-case hex digits. The text may lie in `buf`.
std::string_view json_escape(unsigned char c, char (&buf)[6]);

// A JSON string literal with its quotes: `"` and `\` escaped, \b \f \n \r \t
// by name, other control characters as \u00 and two lower-case hex digits,
// everything else (non-ASCII included) copied as it is.
std::string json_quote(std::string_view text);
void append_json_quoted(std::string& out, std::string_view text);

// The error reply of the engine programs that write their keys in byte
// order: {"message":<text>,"status":"error"}, without a line feed.
std::string errorResponse(std::string_view message);

// How serve_requests reads its lines.
struct LineRules {
  // Trim Unicode white space from each line and skip lines that are blank;
  // otherwise only a carriage return before the line feed goes, and only
  // empty lines are skipped.
  bool trim_white_space = false;
};

// The request loop of the engine programs that end quietly at a line that is
// not UTF-8: reads standard input line by line until its end or a read
// error, writes answer(line) and a line feed for each line that is not
// skipped, and returns (after one diagnostic line) when a reply cannot be
// written or flushed. Standard output is left unbuffered.
void serve_requests(std::string_view program, const std::function<std::string(std::string_view)>& answer,
                    LineRules rules = {});

// Writes `line` and a line feed to `out` and flushes; false when either fails.
bool write_line(std::FILE* out, std::string_view line);

// One diagnostic line on standard error: "<program>: <text>".
void diagnostic(std::string_view program, std::string_view text);

}  // namespace tb::sidecar
