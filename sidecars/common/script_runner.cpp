/*
 * Answers JSON requests, one per line on standard input, by running an outside interpreter and
 * turning its printed text into one JSON reply line. request_loop reads and checks a line,
 * reply_for parses it and calls the caller's run function, and the outcome is shaped by
 * parse_match_lines and matches_reply or by replace_reply. The rest can serve such a run function:
 * locate_interpreter finds the executable, run_child_with_request puts the request in a memory
 * file, and run_child starts the process and collects both outputs. request_loop sets SIGPIPE to
 * ignored, and run_child relies on that when a child closes its input early.
 */
#include "tavelbrook/script_runner.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <tuple>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tavelbrook/exec_report.h"
#include "tavelbrook/line_protocol.h"
#include "tavelbrook/system_text.h"

namespace tb::sidecar::runner {

// ---------------------------------------------------------------- UTF-8 ---

namespace {

}  // namespace

// Walks the bytes sequence by sequence and stops at the first fault; an empty result means the
// whole text is valid. The index in the message counts bytes, not characters.
std::optional<std::string> utf8_error(const std::string& bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad = 0;
    const std::size_t len = utf8_sequence_at(bytes, i, bad);
    if (len == 0) {
      // Zero bad bytes means the text ended in the middle of a sequence.
      if (bad == 0) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
      return "invalid utf-8 sequence of " + std::to_string(bad) + " bytes from index " + std::to_string(i);
    }
    i += len;
  }
  return std::nullopt;
}

// ---------------------------------------------------------- match lines ---

std::optional<std::string> unescape_field(const std::string& field) {
  // A field that is exactly \N stands for "no value", which differs from an empty field. Inside a
  // longer field the same two characters are kept as they are.
  if (field == "\\N") return std::nullopt;
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept; the check also keeps the ++i
    // below inside the field.
    if (field[i] != '\\' || i + 1 == field.size()) {
      out.push_back(field[i]);
      continue;
    }
    const char e = field[++i];
    switch (e) {
      case 't': out.push_back('\t'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case '\\': out.push_back('\\'); break;
      default:
        out.push_back('\\');
        out.push_back(e);
    }
  }
  return out;
}

namespace {

// Gives one more piece than there are separators, so empty pieces are kept ("a,,b" gives three)
// and an empty text gives one empty piece.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(sep, start);
    if (at == std::string::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

// One or more ASCII digits after an optional sign, within 64 bits.
std::optional<long long> read_number(const std::string& s, bool allow_minus, bool& fits_unsigned,
                                     unsigned long long& unsigned_value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || (allow_minus && s[i] == '-'))) negative = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  unsigned long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    const unsigned d = static_cast<unsigned>(s[i] - '0');
    // Tested before multiplying, so v never wraps: with v = 1844674407370955161 a next digit 5
    // still fits in 64 bits, while 6 is refused.
    if (v > (~0ULL - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  fits_unsigned = !negative;
  unsigned_value = v;
  if (allow_minus) {
    // The negative side reaches one further than the positive one. Subtracting from zero is done
    // unsigned, so the lowest value comes out without signed overflow.
    if (negative ? v > 9223372036854775808ULL : v > 9223372036854775807ULL) return std::nullopt;
    return negative ? static_cast<long long>(0 - v) : static_cast<long long>(v);
  }
  // A value above 9223372036854775807 turns negative here; the full value is in unsigned_value.
  return static_cast<long long>(v);
}

}  // namespace

// Reads tab-separated lines of start, length, match and then captures. Lines that do not fit are
// skipped without an error. For Dart the length field must be there but is not read.
std::vector<Match> parse_match_lines(Program program, const std::string& output, bool has_header) {
  std::vector<Match> matches;
  std::vector<std::string> names;
  bool header_seen = !has_header;
  // Splitting comes before unescaping: line feeds and tabs within a text are expected as \n and
  // \t, so the raw ones can only be separators.
  for (std::string line : split(output, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // The first non-empty line is used up as the header even when it lacks the '#', so it never
    // becomes a match.
    if (!header_seen) {
      header_seen = true;
      if (line[0] == '#') {
        // Names stand in group order, and an unnamed group keeps an empty place: "#a,,b" names
        // groups 1 and 3. Dropping the empty one would shift b onto group 2.
        const std::string rest = line.substr(1);
        if (!rest.empty())
          for (const std::string& n : split(rest, ',')) names.push_back(unescape_field(n).value_or(""));
      }
      continue;
    }
    const std::vector<std::string> fields = split(line, '\t');
    if (fields.size() < 3) continue;
    Match m;
    bool fits_unsigned = false;
    unsigned long long u = 0;
    if (program == Program::Dart) {
      const auto start = read_number(fields[0], true, fits_unsigned, u);
      if (!start) continue;
      m.index = *start;
    } else {
      const auto start = read_number(fields[0], false, fits_unsigned, u);
      // R lines with an unreadable start or length are dropped; for Elixir the match is kept with
      // 0 in that place.
      if (!start && program == Program::R) continue;
      m.index = start ? static_cast<long long>(u) : 0;
      unsigned long long len_value = 0;
      const auto len = read_number(fields[1], false, fits_unsigned, len_value);
      if (!len && program == Program::R) continue;
      m.length = len ? len_value : 0;
    }
    m.match = unescape_field(fields[2]).value_or("");
    // A capture without a value stays in the list as empty, so later captures keep their
    // positions.
    for (std::size_t k = 3; k < fields.size(); ++k) m.captures.push_back(unescape_field(fields[k]));
    if (program == Program::R) {
      // Stops at the shorter of the two lists. A named group without a value is left out of
      // groups, though it still shows as null among the captures.
      for (std::size_t g = 0; g < names.size() && g < m.captures.size(); ++g)
        if (!names[g].empty() && m.captures[g]) m.groups.emplace_back(names[g], *m.captures[g]);
    }
    matches.push_back(std::move(m));
  }
  return matches;
}

// -------------------------------------------------------------- replies ---

std::string matches_reply(Program program, const std::vector<Match>& matches) {
  // Keys are written by hand in alphabetical order at each level, which is why length, present for
  // Elixir alone, comes between index and match.
  std::string out = "{\"matches\":[";
  bool first = true;
  for (const Match& m : matches) {
    if (!first) out.push_back(',');
    first = false;
    out += "{\"captures\":[";
    for (std::size_t k = 0; k < m.captures.size(); ++k) {
      if (k) out.push_back(',');
      if (m.captures[k]) append_json_quoted(out, *m.captures[k]);
      else out += "null";
    }
    out += "],\"groups\":{";
    // Keys in byte order; of two groups with one name the later one wins.
    std::map<std::string, std::string> groups;
    for (const auto& [name, text] : m.groups) groups[name] = text;
    bool first_group = true;
    for (const auto& [name, text] : groups) {
      if (!first_group) out.push_back(',');
      first_group = false;
      append_json_quoted(out, name);
      out.push_back(':');
      append_json_quoted(out, text);
    }
    out += "},\"index\":" + std::to_string(m.index);
    if (program == Program::Elixir) out += ",\"length\":" + std::to_string(m.length);
    out += ",\"match\":";
    append_json_quoted(out, m.match);
    out.push_back('}');
  }
  out += "],\"status\":\"ok\"}";
  return out;
}

// The list of replacements is always empty; the whole new text is in result.
std::string replace_reply(const std::string& result) {
  return "{\"replacements\":[],\"result\":" + json_quote(result) + ",\"status\":\"ok_replace\"}";
}

// --------------------------------------------------------- request loop ---

namespace {

// Splits standard input into lines with read(2) and its own buffer, so stdio reads of the same
// input would miss the bytes held here. A returned line keeps its line feed, which lets the caller
// tell a last line that has none.
class LineReader {
 public:
  enum class Status { Line, End, Error };

  Status next(std::string& line) {
    line.clear();
    for (;;) {
      const std::size_t nl = buffer_.find('\n', pos_);
      if (nl != std::string::npos) {
        line.assign(buffer_, pos_, nl + 1 - pos_);
        pos_ = nl + 1;
        return Status::Line;
      }
      // After the end of input the leftover bytes are handed out once as a last line; the call
      // after that returns End.
      if (eof_) {
        if (pos_ >= buffer_.size()) return Status::End;
        line.assign(buffer_, pos_, std::string::npos);
        pos_ = buffer_.size();
        return Status::Line;
      }
      // Lines already handed out are dropped before more is read, so the buffer holds just the
      // unfinished line and the new chunk.
      buffer_.erase(0, pos_);
      pos_ = 0;
      char chunk[65536];
      ssize_t n;
      do {
        n = ::read(0, chunk, sizeof chunk);
      } while (n < 0 && errno == EINTR);
      if (n < 0) return Status::Error;
      // The end is only noted here; the next turn of the loop deals with what is left in the
      // buffer.
      if (n == 0) eof_ = true;
      else buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  std::string buffer_;
  // Index of the first byte not yet handed out.
  std::size_t pos_ = 0;
  bool eof_ = false;
};

// Failures come back as an error reply too, so one request line gives one reply line.
std::string reply_for(Program program, const std::string& line,
                      const std::function<RunOutcome(const Request&)>& run) {
  JsonParseError parse_error;
  std::optional<JsonValue> parsed = parse_json(line, parse_error);
  if (!parsed) return errorResponse("bad request JSON: " + parse_error.message);

  Request request;
  // The fields must be read before the parsed value is moved into raw on the next line.
  static_cast<sidecar::Request&>(request) = request_from(*parsed);
  request.raw = std::move(*parsed);
  // For Dart a validate request falls through to the "unknown op" reply.
  const bool knows_validate = program != Program::Dart;

  // An empty text is searched like any other: "^$" finds it, and a bad
  // pattern is refused whatever the text.
  if (request.op == "test") {
    const RunOutcome out = run(request);
    if (!out.ok) return errorResponse(out.text);
    return matches_reply(program, parse_match_lines(program, out.text, program == Program::R));
  }
  if (request.op == "replace") {
    const RunOutcome out = run(request);
    if (!out.ok) return errorResponse(out.text);
    std::string result = out.text;
    // R prints the result as it is; Elixir and Dart add one line feed when
    // printing, and only that one is taken off.
    if (program != Program::R && !result.empty() && result.back() == '\n') result.pop_back();
    return replace_reply(result);
  }
  if (request.op == "validate" && knows_validate) {
    const RunOutcome out = run(request);
    // For Elixir a fixed text replaces whatever the failed run reported.
    if (!out.ok) return errorResponse(program == Program::Elixir ? "invalid regex pattern" : out.text);
    // Only "1", with white space around it ignored, counts as valid; other output, even an empty
    // one, gives false without an error.
    const bool valid = trim_white_space(out.text) == "1";
    return std::string(program == Program::R ? "{\"status\":\"ok_validate\"" : "{\"status\":\"ok\"") +
           ",\"valid\":" + (valid ? "true" : "false") + "}";
  }
  return errorResponse("unknown op: " + request.op);
}

// write may take only part of the data, so it goes on from where the last call stopped. On failure
// errno is left for the caller's message.
bool write_all(const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(1, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Ends at the end of input, on a read error, on a line that is not UTF-8 or on a failed write.
// Empty lines get no reply.
void request_loop(Program program, const std::string& program_name,
                  const std::function<RunOutcome(const Request&)>& run) {
  // A closed reader must fail the write, not end the program by signal.
  std::signal(SIGPIPE, SIG_IGN);
  LineReader reader;
  std::string line;
  while (reader.next(line) == LineReader::Status::Line) {
    if (!is_valid_utf8(line)) return;
    // A carriage return goes only together with a line feed: "abc\r\n" becomes "abc", but a last
    // line "abc\r" keeps it.
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    if (line.empty()) continue;
    const std::string reply = reply_for(program, line, run) + "\n";
    // Replies go out with write(2) directly: nothing is buffered, so the
    // reply is flushed once written.
    if (!write_all(reply)) {
      diagnostic(program_name, "write: " + os_error_text(errno));
      return;
    }
  }
}

// -------------------------------------------------------------- locator ---

namespace {

// stat follows symbolic links, so a link to a regular file counts, while a directory does not.
bool regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A value that is not UTF-8 is treated like an unset variable; an empty one is returned as an
// empty string.
std::optional<std::string> text_variable(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

// "~" and "~/..." entries start at HOME; the rest of the entry is appended
// component by component, so empty and "." components vanish.
std::string expand_home(const std::string& entry) {
  // Entries such as "~name" stay unchanged, as does everything when HOME is unset or empty.
  if (entry != "~" && entry.rfind("~/", 0) != 0) return entry;
  const auto home = text_variable("HOME");
  if (!home || home->empty()) return entry;
  std::string dir = *home;
  // With HOME=/home/u, "~/./bin//x" becomes "/home/u/bin/x".
  for (const std::string& component : split(entry.size() > 1 ? entry.substr(2) : "", '/')) {
    if (component.empty() || component == ".") continue;
    if (!dir.empty() && dir.back() != '/') dir.push_back('/');
    dir += component;
  }
  return dir;
}

}  // namespace

// Tries the override variable, then PATH, then the fixed paths, and returns the first hit. Only
// PATH hits must also be executable. An override that names no regular file is passed over and the
// search goes on.
std::optional<std::string> locate_interpreter(const std::string& command, const std::string& override_variable,
                                              const std::vector<std::string>& fixed_candidates) {
  if (const auto over = text_variable(override_variable.c_str()); over && regular_file(*over)) return over;
  if (const char* path = std::getenv("PATH")) {
    for (const std::string& entry : split(path, ':')) {
      const std::string dir = expand_home(entry);
      // An empty PATH entry means the current directory, so the bare command name is tried.
      const std::string candidate = dir.empty() ? command : dir + "/" + command;
      if (regular_file(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  for (const std::string& candidate : fixed_candidates)
    if (regular_file(candidate)) return candidate;
  return std::nullopt;
}

// The entries are built once, on first use, and live as long as the program, so the returned
// reference stays usable.
const Interpreter& interpreter_of(Program program) {
  static const Interpreter r{"Rscript", "TAVELBROOK_R_BIN", {"/opt/homebrew/bin/Rscript", "/usr/local/bin/Rscript"},
                             "Rscript not found on this system"};
  static const Interpreter elixir{"elixir", "TAVELBROOK_ELIXIR_BIN",
                                  {"/opt/homebrew/bin/elixir", "/usr/local/bin/elixir"},
                                  "elixir not found on this system"};
  static const Interpreter dart{"dart", "TAVELBROOK_DART_BIN", {"/opt/homebrew/bin/dart", "/usr/local/bin/dart"},
                                "dart not found on this system"};
  switch (program) {
    case Program::R: return r;
    case Program::Elixir: return elixir;
    case Program::Dart: break;
  }
  return dart;
}

std::optional<std::string> locate_interpreter(Program program) {
  const Interpreter& i = interpreter_of(program);
  return locate_interpreter(i.command, i.override_variable, i.fixed_candidates);
}

// ---------------------------------------------------------------- child ---

namespace {

// The -1 makes a second close do nothing, so close_all can run at any stage; the poll loop also
// reads it as "this stream is finished".
void close_quietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// Blocks without a time limit until both outputs are closed and the child is reaped. start_error
// is set when the program never ran; otherwise started is true and the exit code or signal
// follows. A request_fd of 0 or more appears in the child as descriptor 3 and is still the
// caller's to close.
ChildResult run_child(const std::string& path, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& environment_additions,
                      const std::optional<std::string>& input, int request_fd) {
  ChildResult result;
  for (const auto& [name, value] : environment_additions) {
    // No environment variable can hold a NUL character.
    if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
      result.start_error = EINVAL;
      return result;
    }
  }
  std::vector<std::string> env = environment_with(environment_additions);
  // argv and envp point into path, args and env, which must not change until execve. They are
  // built before the fork, so the child has no memory to allocate.
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, report[2] = {-1, -1};
  auto close_all = [&] {
    for (int* p : {in, out, err, report}) {
      close_quietly(p[0]);
      close_quietly(p[1]);
    }
  };
  // Close-on-exec keeps stray pipe ends out of the new program, and it closes the report pipe by
  // itself when execve succeeds. Without input its pair stays at -1.
  if ((input && ::pipe2(in, O_CLOEXEC) != 0) || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
      ::pipe2(report, O_CLOEXEC) != 0) {
    result.start_error = errno;
    close_all();
    return result;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    result.start_error = errno;
    close_all();
    return result;
  }
  if (pid == 0) {
    // The interpreter ends with this program: when the host kills an engine
    // program after its time-out, nothing it started runs on.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after the prctl call; a changed parent id
    // shows that it died before, and the child quits.
    if (::getppid() != parent) ::_exit(127);
    ::signal(SIGPIPE, SIG_DFL);
    // Without input the child reads from /dev/null and meets the end at once, rather than sharing
    // this program's request stream.
    int stdin_fd = input ? in[0] : ::open("/dev/null", O_RDONLY);
    // dup2 onto the same number would keep close-on-exec: that case clears it.
    if (stdin_fd < 0 || ::dup2(stdin_fd, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0 ||
        (request_fd >= 0 && (request_fd == 3 ? ::fcntl(3, F_SETFD, 0) : ::dup2(request_fd, 3)) < 0)) {
      write_exec_report(report[1], errno);
      ::_exit(127);
    }
    ::execve(path.c_str(), argv.data(), envp.data());
    // Reached only when execve failed, as it does not return on success.
    write_exec_report(report[1], errno);
    ::_exit(127);
  }
  // The child's ends must be closed here too: while this process holds a write end, reading from
  // that pipe never reaches its end.
  close_quietly(in[0]);
  close_quietly(out[1]);
  close_quietly(err[1]);
  close_quietly(report[1]);
  const std::optional<int> exec_error = read_exec_report(report[0]);
  report[0] = -1;
  if (exec_error) {
    int status;
    // A child that failed to exec has still to be waited for, or it would remain as a zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    close_all();
    result.start_error = *exec_error;
    return result;
  }
  result.started = true;

  // Feed the input while draining both outputs, so no pipe can fill up and
  // stall the child.
  std::size_t written = 0;
  // With nothing to write, closing at once is what shows the child an empty input.
  if (input && input->empty()) close_quietly(in[1]);
  // POLLOUT promises some room, not enough for all the rest; a blocking write could hang here
  // while the child waits for its output to be read.
  if (in[1] >= 0) ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
  char chunk[65536];
  while (out[0] >= 0 || err[0] >= 0) {
    pollfd fds[3];
    int n = 0;
    // Positions in fds shift as streams finish, so each stream notes its own; -1 means it is not
    // polled this time.
    int in_slot = -1, out_slot = -1, err_slot = -1;
    if (in[1] >= 0) {
      fds[n] = {in[1], POLLOUT, 0};
      in_slot = n++;
    }
    if (out[0] >= 0) {
      fds[n] = {out[0], POLLIN, 0};
      out_slot = n++;
    }
    if (err[0] >= 0) {
      fds[n] = {err[0], POLLIN, 0};
      err_slot = n++;
    }
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      result.wait_error = errno;
      break;
    }
    if (in_slot >= 0 && fds[in_slot].revents) {
      // A closed reader shows as a failed write only while SIGPIPE is ignored, as request_loop
      // arranges; otherwise the signal would end this program.
      const ssize_t w = ::write(in[1], input->data() + written, input->size() - written);
      if (w > 0) written += static_cast<std::size_t>(w);
      // A child that stopped reading is not an error of the run.
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input->size()) close_quietly(in[1]);
    }
    // Any event leads to a read, a hang-up included, so bytes still in the pipe are fetched before
    // the zero read closes it. At most 65536 bytes are taken per turn, and the rest waits for the
    // next poll.
    for (auto [slot, fd, sink] : {std::tuple{out_slot, &out[0], &result.out}, std::tuple{err_slot, &err[0], &result.err}}) {
      if (slot < 0 || !fds[slot].revents) continue;
      const ssize_t r = ::read(*fd, chunk, sizeof chunk);
      if (r > 0) sink->append(chunk, static_cast<std::size_t>(r));
      else if (r == 0 || errno != EINTR) close_quietly(*fd);
    }
  }
  // Closing comes before waiting, so a child still reading its input sees the end of it and can
  // finish.
  close_all();
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    result.wait_error = errno;
    return result;
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.core_dumped = WCOREDUMP(status);
  }
  return result;
}

// A header line gives the op and four sizes in bytes, and the texts follow with nothing between
// them, so they need no escaping. Op "test", pattern "a+", flags "i" and text "caat" give "test 2
// 1 4 0", a line feed and "a+icaat". A replacement is sent for "replace" only.
std::string request_payload(const Request& request) {
  const std::string& replacement = request.op == "replace" ? request.replacement : std::string();
  std::string out = request.op + " " + std::to_string(request.pattern.size()) + " " +
                    std::to_string(request.flags.size()) + " " + std::to_string(request.text.size()) + " " +
                    std::to_string(replacement.size()) + "\n";
  out.reserve(out.size() + request.pattern.size() + request.flags.size() + request.text.size() + replacement.size());
  out += request.pattern;
  out += request.flags;
  out += request.text;
  out += replacement;
  return out;
}

namespace {

// The descriptor, or -errno.
int nameless_file_with(const std::string& data) {
  // A memory file holds the whole request before the child starts, where a pipe would need
  // feeding. Its close-on-exec flag is undone only for the copy at descriptor 3.
  const int fd = ::memfd_create("tavelbrook-request", MFD_CLOEXEC);
  if (fd < 0) return -errno;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing is turned into EIO, since retrying it could loop forever.
    if (n <= 0) {
      const int e = n < 0 ? errno : EIO;
      ::close(fd);
      return -e;
    }
    done += static_cast<std::size_t>(n);
  }
  // A child reading the inherited descriptor itself starts at the front.
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    // Saved first, because close may change errno.
    const int e = errno;
    ::close(fd);
    return -e;
  }
  return fd;
}

}  // namespace

ChildResult run_child_with_request(const std::string& path, const std::vector<std::string>& args,
                                   const std::optional<std::string>& input, const Request& request) {
  const int fd = nameless_file_with(request_payload(request));
  if (fd < 0) {
    ChildResult failed;
    // Turns the negative result back into a plain errno value.
    failed.start_error = -fd;
    return failed;
  }
  ChildResult result = run_child(path, args, {}, input, fd);
  ::close(fd);
  return result;
}

// Gives texts such as "exit status: 3" or "signal: 9 (SIGKILL)". sigabbrev_np returns the name
// without "SIG", or null for a number it does not know, and then the number stands alone.
std::string exit_status_text(const ChildResult& child) {
  if (child.exited) return "exit status: " + std::to_string(child.exit_code);
  const char* abbrev = sigabbrev_np(child.signal);
  std::string text = "signal: " + std::to_string(child.signal);
  if (abbrev) text += std::string(" (SIG") + abbrev + ")";
  if (child.core_dumped) text += " (core dumped)";
  return text;
}

}  // namespace tb::sidecar::runner
