#include "engines/engine_flavor.h"

#include <array>
#include <cstdio>
#include <string>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tb {

std::string_view engine_label(EngineFlavor kind) {
  static constexpr std::array<std::string_view, kEngineProgramKinds> kLabels = {
      "java", "ruby", "csharp", "php",       "python", "go",     "swift", "perl", "rust",
      "pcre2", "backtrack", "shell", "postgres", "mysql", "dart", "elixir", "r"};
  const int i = static_cast<int>(kind);
  return (i >= 0 && i < kEngineProgramKinds) ? kLabels[i] : std::string_view{};
}

std::string unicode_lower(std::string_view text) {
  // ICU's full case mapping (ß stays ß, İ becomes i̇), locale-independent.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

EngineFlavor from_flavor(std::string_view flavor) {
  struct Row {
    std::string_view name;
    EngineFlavor kind;
  };
  static constexpr Row kTable[] = {
      {"java", EngineFlavor::Java},         {"scala", EngineFlavor::Java},
      {"kotlin", EngineFlavor::Java},       {"groovy", EngineFlavor::Java},
      {"clojure", EngineFlavor::Java},      {"ruby", EngineFlavor::Ruby},
      {"csharp", EngineFlavor::CSharp},     {"php", EngineFlavor::Php},
      {"python", EngineFlavor::Python},     {"go", EngineFlavor::Go},
      {"swift", EngineFlavor::Swift},       {"perl", EngineFlavor::Perl},
      {"rust", EngineFlavor::Rust},         {"re2", EngineFlavor::Rust},
      {"elixir", EngineFlavor::Elixir},     {"r", EngineFlavor::R},
      {"shell", EngineFlavor::Shell},       {"postgresql", EngineFlavor::Postgres},
      {"postgres", EngineFlavor::Postgres}, {"mysql", EngineFlavor::Mysql},
      {"dart", EngineFlavor::Dart},         {"javascript", EngineFlavor::InProcessBacktracking},
      {"typescript", EngineFlavor::InProcessBacktracking},
  };
  const std::string lower = unicode_lower(flavor);
  for (const Row& row : kTable) {
    if (row.name == lower) return row.kind;
  }
  std::string line = "EngineFlavor::from_flavor: unrecognized flavor " + lower +
                     "; falling back to in-process engine\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return EngineFlavor::InProcessBacktracking;
}

}  // namespace tb
