// tavelbrook-php-engine: starts a PHP interpreter on the engine script,
// handing over the standard streams.
#include "tavelbrook/launcher.h"

using namespace tb::launcher;

// Looks for a PHP interpreter and the engine script in fixed places relative to the launcher's
// folder, takes the first usable one of each and runs them. If either is missing it reports that
// through fail, and the dereferences further down rely on fail not returning.
int main(int argc, char** argv) {
  const Launcher launcher("tavelbrook-php-engine");
  const std::string d = launcher.resolve_launcher_dir();
  const std::string t = TB_PLATFORM_TRIPLE;

  const auto interpreter = first_executable_file({
      join(d, "tavelbrook-php-interpreter"),
      join(d, {"../Resources/_up_/sidecars/php/vendor", t, "php"}),
      join(d, {"../Resources/resources/sidecars/php/vendor", t, "php"}),
      join(d, {"../../sidecars/php/_cache", t, "php"}),
  });
  if (!interpreter) launcher.fail("no bundled PHP interpreter found (tried candidates for " + t + ")");

  const std::string script_name = "tavelbrook_php_engine.php";
  const auto script = first_regular_file({
      join(d, {"../Resources/_up_/sidecars/php", script_name}),
      join(d, {"../Resources/resources/sidecars/php", script_name}),
      join(d, {"../../sidecars/php", script_name}),
  });
  if (!script) launcher.fail(script_name + " not found");

  // The script path goes first so that PHP takes it as the file to run and leaves the later
  // arguments to the script.
  std::vector<std::string> arguments{*script};
  for (std::string& a : own_arguments(argc, argv)) arguments.push_back(std::move(a));
  launcher.run(*interpreter, arguments, {});
}
