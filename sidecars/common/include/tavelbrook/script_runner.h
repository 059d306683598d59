// The frame of the engine programs that answer each request by running an
// outside interpreter (R, Elixir, Dart) on an embedded program.
//
// The interpreter prints one match per line, fields separated by tabs:
// start, length, matched text, then one field per capture group. Inside a
// field a backslash, tab, line feed and carriage return are written as \\,
// \t, \n and \r, and a group that took no part as the field \N, so no field
// content is ever lost or split: white space, empty and unmatched groups
// and control characters all come through as they were.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tavelbrook/json_value.h"
#include "tavelbrook/line_protocol.h"
#include "tavelbrook/system_text.h"

namespace tb::sidecar::runner {

using sidecar::lossy_utf8;
using sidecar::os_error_text;
using sidecar::trim_white_space;
using sidecar::errorResponse;

enum class Program { R, Elixir, Dart };

struct Request : sidecar::Request {
  JsonValue raw;  // the whole parsed request line
};

// The interpreter's output, or a failure text for the error reply.
struct RunOutcome {
  bool ok = false;
  std::string text;
};

struct Match {
  std::string match;
  long long index = 0;
  unsigned long long length = 0;
  std::vector<std::optional<std::string>> captures;
  std::vector<std::pair<std::string, std::string>> groups;  // in group order
};

// Match lines of one test output. `has_header` (R): the first line lists the
// group names after "#".
std::vector<Match> parse_match_lines(Program program, const std::string& output, bool has_header);

// One field of a match line, unescaped; nullopt for \N.
std::optional<std::string> unescape_field(const std::string& field);

// The reply texts, keys in byte order.
std::string matches_reply(Program program, const std::vector<Match>& matches);
std::string replace_reply(const std::string& result);

// The reading loop: reads request lines from standard input until their end
// (or a read error, or a line that is not UTF-8), answers each non-empty line
// with one reply line, and returns. `run` evaluates one request.
void request_loop(Program program, const std::string& program_name,
                  const std::function<RunOutcome(const Request&)>& run);

// Finds an interpreter: the override variable (a regular file), then the
// executable `command` in each PATH entry, then the fixed candidates.
std::optional<std::string> locate_interpreter(const std::string& command, const std::string& override_variable,
                                              const std::vector<std::string>& fixed_candidates);

// The interpreter each program runs. The desktop program reads the same table
// to tell whether a flavour can run at all, so the two never disagree.
struct Interpreter {
  const char* command;
  const char* override_variable;
  std::vector<std::string> fixed_candidates;
  const char* not_found;  // the error reply when no interpreter is found
};
const Interpreter& interpreter_of(Program program);

// `locate_interpreter` with the program's own constants.
std::optional<std::string> locate_interpreter(Program program);

// One finished child process.
struct ChildResult {
  bool started = false;
  int start_error = 0;     // errno when it could not start
  int wait_error = 0;      // errno when its output or end could not be had
  bool exited = false;     // ended normally ...
  int exit_code = 0;       // ... with this code
  int signal = 0;          // or ended by this signal
  bool core_dumped = false;
  std::string out;
  std::string err;
};

// Starts `path` with `args`, the environment plus `environment_additions`,
// `input` on its standard input (or the null device when nullopt), and
// `request_fd` (when not -1) as its descriptor 3; reads both outputs to their
// ends and waits. The child dies with this program.
ChildResult run_child(const std::string& path, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& environment_additions,
                      const std::optional<std::string>& input, int request_fd = -1);

// The request as the R and Elixir programs read it from their descriptor 3:
// one line "OP LP LF LT LR" (the op and the byte lengths of pattern, flags,
// text and replacement, the last only for a replace), then those four texts'
// bytes back to back. Lengths instead of quoting: every byte, CR and NUL
// included, arrives as it was, and no size limit of arguments applies.
std::string request_payload(const Request& request);

// run_child with `request_payload` on the child's descriptor 3, held in a
// file that has no name in any folder: no other user can find or open it,
// and the system frees it with its last descriptor however this program
// ends. A file that cannot be made is a start error.
ChildResult run_child_with_request(const std::string& path, const std::vector<std::string>& args,
                                   const std::optional<std::string>& input, const Request& request);

// "exit status: 3", or "signal: 9 (SIGKILL)" with " (core dumped)".
std::string exit_status_text(const ChildResult& child);

// The description of the first invalid UTF-8 sequence, or nullopt when the
// bytes are valid: "invalid utf-8 sequence of N bytes from index I" or
// "incomplete utf-8 byte sequence from index I".
std::optional<std::string> utf8_error(const std::string& bytes);


}  // namespace tb::sidecar::runner
