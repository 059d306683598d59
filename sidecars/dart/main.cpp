// tavelbrook-dart-engine: answers each test or replace request by running
// `dart` once on a fixed Dart program, kept in a private temporary file for
// the life of this program, the request handed over on standard input.
// Matching is Dart's RegExp; offsets count UTF-16 code units.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <system_error>
#include <string>
#include <unistd.h>

#include "tavelbrook/line_protocol.h"
#include "tavelbrook/script_runner.h"

using tb::sidecar::diagnostic;
using tb::sidecar::JsonValue;
using namespace tb::sidecar::runner;

namespace {

// The replacement is expanded in one pass over the template: text taken from
// a group is never read as a template again.
constexpr const char* kDartProgram = R"DART(import 'dart:convert';
import 'dart:io';

String esc(String s) => s
    .replaceAll('\\', '\\\\')
    .replaceAll('\t', '\\t')
    .replaceAll('\n', '\\n')
    .replaceAll('\r', '\\r');

String expand(String template, Match m) {
  final out = StringBuffer();
  for (var i = 0; i < template.length; i++) {
    final c = template.codeUnitAt(i);
    if (c == 0x24 && i + 1 < template.length) {
      final n = template.codeUnitAt(i + 1);
      if (n >= 0x31 && n <= 0x39 && n - 0x30 <= m.groupCount) {
        out.write(m.group(n - 0x30) ?? '');
        i++;
        continue;
      }
      if (n == 0x26) {
        out.write(m.group(0));
        i++;
        continue;
      }
    }
    out.writeCharCode(c);
  }
  return out.toString();
}

class Refused implements Exception {
  final String why;
  Refused(this.why);
}

// The cap of the host's own loops: the 10,000th match ends the run unless it
// is an empty match at the very end of the text (no search would follow).
void count(int n, Match m, String text, String what) {
  if (n == 10000 && !(m.start == m.end && m.end == text.length)) throw Refused(what);
}

void main(List<String> args) {
  try {
    run();
  } on Refused catch (e) {
    stderr.write(e.why);
    exitCode = 3;
  }
}

void run() {
  final request = jsonDecode(stdin.readLineSync(encoding: utf8) ?? '') as Map<String, dynamic>;
  final op = request['op'] is String ? request['op'] as String : 'test';
  final pattern = request['pattern'] as String;
  final text = (request['text'] as String?) ?? '';
  final flags = (request['flags'] as String?) ?? '';
  final regex = RegExp(pattern,
      caseSensitive: !flags.contains('i'),
      multiLine: flags.contains('m'),
      dotAll: flags.contains('s'),
      unicode: flags.contains('u'));
  var n = 0;
  if (op == 'replace') {
    final template = (request['replacement'] as String?) ?? '';
    final result = text.replaceAllMapped(regex, (m) {
      count(++n, m, text, 'SafetyLimitExceeded: Replacement 10000');
      return expand(template, m);
    });
    if (utf8.encode(result).length > 10000000) throw Refused('OutputTooLarge: 10000000');
    stdout.write(result + '\n');
    return;
  }
  final lines = StringBuffer();
  for (final m in regex.allMatches(text)) {
    count(++n, m, text, 'SafetyLimitExceeded: Match 10000');
    final fields = <String>['${m.start}', '${m.end - m.start}', esc(m.group(0)!)];
    for (var i = 1; i <= m.groupCount; i++) {
      final g = m.group(i);
      fields.add(g == null ? '\\N' : esc(g));
    }
    lines.write(fields.join('\t') + '\n');
  }
  stdout.write(lines.toString());
}
)DART";

// A backslash before a digit 1 to 9 becomes a dollar sign before it.
std::string dart_dollar_template(const std::string& tpl) {
  std::string out;
  for (std::size_t i = 0; i < tpl.size(); ++i) {
    if (tpl[i] == '\\' && i + 1 < tpl.size() && tpl[i + 1] >= '1' && tpl[i + 1] <= '9') {
      out.push_back('$');
      out.push_back(tpl[++i]);
    } else {
      out.push_back(tpl[i]);
    }
  }
  return out;
}

// The program files live in a folder of this user's own under the temporary
// folder, one file per engine program named after its process. A runner
// killed by the host cannot remove its file; the next one to start removes
// every file whose process is gone, and a runner ended by SIGTERM, SIGINT or
// SIGHUP removes its own on the way out.
std::string private_folder() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavelbrook-dart-" + std::to_string(::getuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) throw std::system_error(errno, std::generic_category());
  // A folder someone else made (or a link to one) is never used.
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) throw std::system_error(errno, std::generic_category());
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
    throw std::system_error(EPERM, std::generic_category());
  return dir;
}

void remove_orphans(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind("engine-", 0) != 0 || name.size() < 5 || name.compare(name.size() - 5, 5, ".dart") != 0) continue;
    const long pid = std::strtol(name.c_str() + 7, nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

// The path for the signal handler, which may only use what is already there.
char g_program_file[4096];

extern "C" void remove_and_end(int signal) {
  ::unlink(g_program_file);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// A new file, created exclusively (never an existing file or link), readable
// and writable by its owner alone.
std::string write_program_file() {
  const std::string dir = private_folder();
  remove_orphans(dir);
  std::string path = dir + "/engine-" + std::to_string(::getpid()) + "-XXXXXX.dart";
  if (path.size() >= sizeof g_program_file) throw std::system_error(ENAMETOOLONG, std::generic_category());
  const int fd = ::mkstemps(path.data(), 5);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  std::memcpy(g_program_file, path.c_str(), path.size() + 1);
  struct sigaction action {};
  action.sa_handler = remove_and_end;
  ::sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
  const std::string program = kDartProgram;
  std::size_t done = 0;
  while (done < program.size()) {
    const ssize_t n = ::write(fd, program.data() + done, program.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = errno;
      ::close(fd);
      ::unlink(path.c_str());
      throw std::system_error(e, std::generic_category());
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(path.c_str());
    throw std::system_error(e, std::generic_category());
  }
  return path;
}

RunOutcome run_interpreter(const std::string& command, const std::string& program_file, const Request& r) {
  JsonValue request = r.raw;
  if (r.op == "replace") {
    JsonValue rewritten;
    rewritten.type = JsonValue::Type::String;
    rewritten.text = dart_dollar_template(r.replacement);
    request.members["replacement"] = rewritten;
  }
  const ChildResult child = run_child(command, {program_file}, {}, write_json(request));
  if (!child.started) return {false, "failed to spawn dart: " + os_error_text(child.start_error)};
  if (child.wait_error) return {false, "wait_with_output failed: " + os_error_text(child.wait_error)};
  if (child.exited && child.exit_code == 0) return {true, lossy_utf8(child.out)};
  if (std::string text(trim_white_space(lossy_utf8(child.err))); !text.empty()) return {false, text};
  return {false, "dart exited with status " + exit_status_text(child)};
}

}  // namespace

int main() {
  std::string program_file;
  try {
    program_file = write_program_file();
  } catch (const std::system_error& e) {
    diagnostic("tavelbrook-dart-engine", "failed to write Dart script: " + os_error_text(e.code().value()));
    return 0;
  }
  bool searched = false;
  std::optional<std::string> command;
  request_loop(Program::Dart, "tavelbrook-dart-engine", [&](const Request& request) -> RunOutcome {
    if (!searched) {
      command = locate_interpreter(Program::Dart);
      searched = true;
    }
    if (!command) return {false, interpreter_of(Program::Dart).not_found};
    return run_interpreter(*command, program_file, request);
  });
  ::unlink(program_file.c_str());
  return 0;
}
