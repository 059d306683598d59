// tavelbrook-java-engine: replaces itself with a JVM running the engine jar
// that sits beside it. exec, not fork: the host's kill must reach the JVM, and
// the JVM must own the very pipes the host talks through.
//
// The host starts every Java engine with "-XX:-EnableSignalHandling". Debian's
// JVM refuses that option outright, so it is never passed on as one; its aim
// (leave the operating system's signals at their default effect) is met with
// the JVM's -Xrs, "reduce signal usage".
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tavelbrook/launcher.h"

namespace {

constexpr const char* kProgram = "tavelbrook-java-engine";
constexpr const char* kJarName = "tavelbrook-java-engine.jar";
constexpr const char* kSignalOption = "-XX:-EnableSignalHandling";

// JAVA_HOME wins when it holds a java; otherwise the PATH search of execvp.
std::string java_command() {
  if (const char* home = std::getenv("JAVA_HOME"); home && *home) {
    std::string candidate = std::string(home) + "/bin/java";
    if (tb::launcher::is_executable_file(candidate)) return candidate;
  }
  return "java";
}

}  // namespace

int main(int argc, char** argv) {
  const tb::launcher::Launcher launcher(kProgram);
  const std::string jar = tb::launcher::join(launcher.resolve_launcher_dir(), kJarName);
  std::string java = java_command();

  std::vector<std::string> args = {
      java,
      // The engine reads and writes UTF-8 whatever the locale says.
      "-Dfile.encoding=UTF-8",
      "-Dstdout.encoding=UTF-8",
      "-Dstderr.encoding=UTF-8",
      "-Dsun.stdout.encoding=UTF-8",
      "-Dsun.stderr.encoding=UTF-8",
      // One request at a time on one thread: a small collector starts fastest,
      // and no hsperfdata file is left in /tmp per process.
      "-XX:+UseSerialGC",
      "-XX:-UsePerfData",
      // The engine's own methods run once or a few times per request, each
      // over the whole subject text, so the JIT's usual counts would leave
      // them in the first compiler for hundreds of requests; scaled down,
      // the optimising compiler takes them after a few dozen. The same goes
      // for the platform's array copy behind every string made of the text:
      // until it is optimised, it clears each new megabyte before filling
      // it. The string search is the platform's vectorised one only when it
      // is inlined into the engine's methods, which the optimiser's size
      // limit would refuse for one step of it. "quiet" keeps these commands
      // from being echoed on standard output, where a reply is expected.
      "-XX:CompileCommand=quiet",
      "-XX:CompileCommand=CompileThresholdScaling,tavelbrook.*::*,0.05",
      "-XX:CompileCommand=CompileThresholdScaling,java.util.Arrays::copyOfRange,0.05",
      "-XX:CompileCommand=inline,java.lang.StringLatin1::indexOf",
  };
  std::vector<std::string> program_args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kSignalOption) == 0) {
      args.push_back("-Xrs");
    } else {
      program_args.push_back(argv[i]);
    }
  }
  args.push_back("-jar");
  args.push_back(jar);
  args.insert(args.end(), program_args.begin(), program_args.end());

  std::vector<char*> cargs;
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);

  execvp(cargs[0], cargs.data());
  launcher.fail("cannot start " + java + ": " + tb::launcher::os_error_text(errno));
}
