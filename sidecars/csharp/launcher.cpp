// tavelbrook-csharp-engine: replaces itself with mono running the engine
// assembly that sits beside it. exec, not fork: the host's kill must reach the
// runtime, and the runtime must own the very pipes the host talks through.
// The engine sets UTF-8 on its own streams, so the locale does not matter.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = "tavelbrook-csharp-engine";
constexpr const char* kAssemblyName = "TavelBrook.CSharpEngine.exe";

std::string executable_dir() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  std::string path(buf.data(), static_cast<size_t>(n));
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  std::string assembly = executable_dir() + "/" + kAssemblyName;
  std::vector<std::string> args = {"mono", assembly};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);

  std::vector<char*> cargs;
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);

  execvp(cargs[0], cargs.data());
  std::fprintf(stderr, "[%s] cannot start mono: %s\n", kProgram, std::strerror(errno));
  return 127;
}
