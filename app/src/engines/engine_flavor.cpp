#include "engines/engine_flavor.h"

#include <array>
#include <cctype>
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

namespace {

enum class ChipRole {
  Letter,           // sent as the engine's letter `to`
  Inline,           // sent as the inline option `to` before the pattern
  CancelsCaseless,  // takes back every i before it and is not sent
};

struct ChipRow {
  EngineFlavor kind;
  char chip;
  ChipRole role;
  char to;
};

// Where the interface's chips and an engine program's letters differ. Every
// other letter reaches its engine as it is.
constexpr ChipRow kChipRows[] = {
    // MySQL's engine reads dot-all as s and knows no Unix-lines letter (ICU's
    // inline d does it). "Case sensitive" follows MySQL's own match_type
    // rule: of c and i, the later one wins.
    {EngineFlavor::Mysql, 'n', ChipRole::Letter, 's'},
    {EngineFlavor::Mysql, 'u', ChipRole::Inline, 'd'},
    {EngineFlavor::Mysql, 'c', ChipRole::CancelsCaseless, 0},
    // R's runner passes only i (ignore.case); R's PCRE reads the rest inline.
    {EngineFlavor::R, 'm', ChipRole::Inline, 'm'},
    {EngineFlavor::R, 's', ChipRole::Inline, 's'},
    {EngineFlavor::R, 'x', ChipRole::Inline, 'x'},
};

const ChipRow* chip_row(EngineFlavor kind, char chip) {
  for (const ChipRow& row : kChipRows)
    if (row.kind == kind && row.chip == chip) return &row;
  return nullptr;
}

// The length of the leading (*NAME) and (*NAME=value) items of a pattern.
std::size_t start_items_length(std::string_view pattern) {
  std::size_t at = 0;
  while (pattern.compare(at, 2, "(*") == 0) {
    std::size_t end = at + 2;
    while (end < pattern.size() && (std::isupper(static_cast<unsigned char>(pattern[end])) ||
                                    std::isdigit(static_cast<unsigned char>(pattern[end])) ||
                                    pattern[end] == '_' || pattern[end] == '='))
      ++end;
    if (end == at + 2 || end >= pattern.size() || pattern[end] != ')') break;
    at = end + 1;
  }
  return at;
}

}  // namespace

EngineRequestFlags engine_request_flags(EngineFlavor kind, std::string_view pattern, std::string_view flags) {
  std::string letters, inline_options;
  for (const char chip : flags) {
    const ChipRow* row = chip_row(kind, chip);
    if (!row) {
      letters.push_back(chip);
      continue;
    }
    switch (row->role) {
      case ChipRole::Letter:
        letters.push_back(row->to);
        break;
      case ChipRole::Inline:
        if (inline_options.find(row->to) == std::string::npos) inline_options.push_back(row->to);
        break;
      case ChipRole::CancelsCaseless:
        std::erase(letters, 'i');
        break;
    }
  }
  if (inline_options.empty()) return {std::string(pattern), letters};
  const std::size_t front = start_items_length(pattern);
  std::string sent(pattern.substr(0, front));
  sent += "(?" + inline_options + ")";
  sent.append(pattern.substr(front));
  return {sent, letters};
}

}  // namespace tb
