// tavelbrook-python-engine: starts a Python 3 interpreter on the engine
// script, handing over the standard streams.
#include "tavelbrook/launcher.h"

using namespace tb::launcher;

namespace {

// PYTHONHOME is the interpreter's platform folder when the interpreter sits
// in its "bin" folder and a "lib" folder stands beside that.
std::optional<std::string> python_home_for(const std::string& interpreter) {
  // Works on the path text alone until the final folder check: /x/T/bin/python3 gives the folder
  // /x/T/bin, its last part bin, and the home /x/T.
  const std::size_t slash = interpreter.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return std::nullopt;
  const std::string folder = interpreter.substr(0, slash);
  const std::size_t slash2 = folder.find_last_of('/');
  const std::string last = slash2 == std::string::npos ? folder : folder.substr(slash2 + 1);
  // For /bin/python3 the second slash is at index 0, which would leave an empty home, so no value
  // is given.
  if (last != "bin" || slash2 == std::string::npos || slash2 == 0) return std::nullopt;
  const std::string home = folder.substr(0, slash2);
  if (!is_directory(join(home, "lib"))) return std::nullopt;
  return home;
}

}  // namespace

int main(int argc, char** argv) {
  const Launcher launcher("tavelbrook-python-engine");
  const std::string d = launcher.resolve_launcher_dir();
  const std::string t = TB_PLATFORM_TRIPLE;

  // Order is preference: the first candidate that is an executable file wins. All are built from
  // the launcher's own folder, not the working folder.
  const auto interpreter = first_executable_file({
      join(d, {"vendor", t, "bin/python3"}),
      join(d, {"../../sidecars/python/vendor", t, "bin/python3"}),
      join(d, {"../../../sidecars/python/vendor", t, "bin/python3"}),
      join(d, {"../Resources/resources/sidecars/python/vendor", t, "bin/python3"}),
      join(d, {"../Resources/sidecars/python/vendor", t, "bin/python3"}),
      join(d, {"../Resources/_up_/sidecars/python/vendor", t, "bin/python3"}),
  });
  // The code below dereferences interpreter, so it relies on fail() not returning; the same holds
  // for script.
  if (!interpreter) launcher.fail("no bundled or system Python 3 interpreter found");

  const std::string script_name = "tavelbrook_python_engine.py";
  // A regular file is enough here, because the script is handed to the interpreter as an argument
  // and not executed itself.
  const auto script = first_regular_file({
      join(d, {"vendor", t, script_name}),
      join(d, {"../../sidecars/python", script_name}),
      join(d, {"../../../sidecars/python", script_name}),
      join(d, {"../../sidecars/python/vendor", t, script_name}),
      join(d, {"../../../sidecars/python/vendor", t, script_name}),
      join(d, {"../Resources/resources/sidecars/python", script_name}),
      join(d, {"../Resources/sidecars/python", script_name}),
      join(d, {"../Resources/_up_/sidecars/python", script_name}),
  });
  if (!script) launcher.fail(script_name + " not found");

  std::vector<std::pair<std::string, std::string>> environment;
  // When the interpreter's folders do not fit the expected layout, the list stays empty and
  // PYTHONHOME is not set from here.
  if (auto home = python_home_for(*interpreter)) environment.emplace_back("PYTHONHOME", *home);

  // The script path must come first: Python takes the first non-option argument as the program and
  // passes the rest to it.
  std::vector<std::string> arguments{*script};
  for (std::string& a : own_arguments(argc, argv)) arguments.push_back(std::move(a));
  launcher.run(*interpreter, arguments, environment);
}
