// tavelbrook-csharp-engine: replaces itself with mono running the engine
// assembly that sits beside it. exec, not fork: the host's kill must reach the
// runtime, and the runtime must own the very pipes the host talks through.
// The engine sets UTF-8 on its own streams, so the locale does not matter.
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tavelbrook/launcher.h"

namespace {

constexpr const char* kProgram = "tavelbrook-csharp-engine";
constexpr const char* kAssemblyName = "TavelBrook.CSharpEngine.exe";

}  // namespace

int main(int argc, char** argv) {
  const tb::launcher::Launcher launcher(kProgram);
  const std::string assembly = tb::launcher::join(launcher.resolve_launcher_dir(), kAssemblyName);
  std::vector<std::string> args = {"mono", assembly};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);

  std::vector<char*> cargs;
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);

  execvp(cargs[0], cargs.data());
  launcher.fail("cannot start mono: " + tb::launcher::os_error_text(errno));
}
