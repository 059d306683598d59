// tavelbrook-perl-engine: starts the Perl interpreter program beside it on
// the engine script, with the library folder among the resources.
#include "tavelbrook/launcher.h"

using namespace tb::launcher;

namespace {

// The first library candidate that holds strict.pm (any kind of entry).
std::optional<std::string> find_perl_lib_dir(const std::string& d) {
  // The order decides when several folders exist: those under Resources come before those under
  // app/resources. Testing for strict.pm instead of the folder passes over a folder that lacks the
  // modules.
  for (const char* piece : {"../Resources/resources/sidecars/perl/lib", "../Resources/sidecars/perl/lib",
                            "../Resources/_up_/sidecars/perl/lib", "../../app/resources/sidecars/perl/lib",
                            "../../../app/resources/sidecars/perl/lib"}) {
    const std::string candidate = join(d, piece);
    if (exists(join(candidate, "strict.pm"))) return candidate;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  const Launcher launcher("tavelbrook-perl-engine");
  const std::string d = launcher.resolve_launcher_dir();
  const std::string t = TB_PLATFORM_TRIPLE;
  const std::string with_triple = "tavelbrook-perl-interpreter-" + t;

  // The plain name beside the launcher wins over the one ending in the platform triple, and both
  // win over the binaries folders further up.
  const auto interpreter = first_executable_file({
      join(d, "tavelbrook-perl-interpreter"),
      join(d, with_triple),
      join(d, {"../../app/binaries", with_triple}),
      join(d, {"../../../app/binaries", with_triple}),
  });
  // The optional is dereferenced further down, so this relies on fail not returning.
  if (!interpreter)
    launcher.fail(
        "no bundled microperl interpreter found (tavelbrook-perl-interpreter not present alongside the launcher)");

  const std::string script_name = "tavelbrook_perl_engine.pl";
  const auto script = first_regular_file({
      join(d, script_name),
      join(d, {"../../sidecars/perl", script_name}),
      join(d, {"../../../sidecars/perl", script_name}),
      join(d, {"../Resources/resources/sidecars/perl", script_name}),
      join(d, {"../Resources/sidecars/perl", script_name}),
      join(d, {"../Resources/_up_/sidecars/perl", script_name}),
      join(d, {"../../sidecars/perl/vendor", t, script_name}),
  });
  if (!script) launcher.fail(script_name + " not found");

  std::vector<std::string> arguments;
  if (auto lib = find_perl_lib_dir(d)) {
    // Perl searches -I folders in the order given, so a module present in both places is loaded
    // from ext_re.
    arguments.push_back("-I" + lossy_utf8(join(*lib, "ext_re")));
    arguments.push_back("-I" + lossy_utf8(*lib));
  } else {
    // A missing library only warns, and the engine script is still started.
    launcher.message("WARN: perl lib dir not found; bundled .pm modules unavailable");
  }
  // Perl reads switches only before the script name. What follows it goes to the script, so the
  // launcher's own arguments come last.
  arguments.push_back(*script);
  for (std::string& a : own_arguments(argc, argv)) arguments.push_back(std::move(a));
  launcher.run(*interpreter, arguments, {});
}
