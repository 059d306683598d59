// libFuzzer harness over compile + find-all: the input's first byte picks the
// flags, the rest is split at the first NUL into a pattern and a subject.
// Build: cmake --build build --target postgres-spencer-fuzz (needs clang).
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "are_glue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool init = [] {
    std::setlocale(LC_ALL, "C.UTF-8");
    return true;
  }();
  (void)init;
  if (size < 1) return 0;
  are::AreFlags flags;
  flags.ignore_case = data[0] & 1;
  flags.expanded = data[0] & 2;
  flags.newline = data[0] & 4;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t cut = rest.find('\0');
  const std::string pattern = rest.substr(0, cut);
  const std::string subject = cut == std::string::npos ? std::string("abc aab\nxyz") : rest.substr(cut + 1);
  if (pattern.size() > 300 || subject.size() > 2000) return 0;
  auto compiled = are::compile_regex(pattern, flags);
  if (auto* re = std::get_if<are::CompiledAre>(&compiled)) {
    auto found = are::find_all_matches(*re, subject);
    if (auto* err = std::get_if<are::SearchError>(&found)) {
      // Engine failures other than memory are bugs.
      if (err->code != are::REG_ESPACE && err->code != are::REG_ETOOBIG) __builtin_trap();
    }
  }
  return 0;
}
