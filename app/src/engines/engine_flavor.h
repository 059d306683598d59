// EngineFlavor: which engine evaluates a request, and the fixed table from
// flavour name to engine kind.
//
// Kinds 0 to 16 name an engine program (their label forms the program name,
// the override variable, the engine note and the `engine` field of Sidecar
// errors); kinds 17 to 20 are the in-process engines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tb {

enum class EngineFlavor : int {
  Java = 0,
  Ruby,
  CSharp,
  Php,
  Python,
  Go,
  Swift,
  Perl,
  Rust,
  Pcre2,
  Backtracking,
  Shell,
  Postgres,
  Mysql,
  Dart,
  Elixir,
  R,
  InProcessBacktracking,
  InProcessRustSyntax,
  InProcessEcmascript,
  InProcessPcre2,
};

inline constexpr int kEngineProgramKinds = 17;

inline bool is_engine_program(EngineFlavor kind) {
  return static_cast<int>(kind) < kEngineProgramKinds;
}

// The label of kinds 0 to 16 ("java", "backtrack", ...); empty for in-process kinds.
std::string_view engine_label(EngineFlavor kind);

// Full Unicode lower-casing of a UTF-8 text.
std::string unicode_lower(std::string_view text);

// The engine kind of a flavour name. An unrecognised name gives
// InProcessBacktracking after one diagnostic line on standard error.
EngineFlavor from_flavor(std::string_view flavor);

// A pattern and flag letters as an engine program is sent them.
struct EngineRequestFlags {
  std::string pattern;
  std::string flags;
};

// The interface's flag letters in the engine program's own spelling, for a
// request to engine kind `kind`. A chip the engine program has no letter for
// becomes the engine's inline option in front of the pattern (after any
// leading start-of-pattern items such as (*CRLF), which must stay first).
// Only the pattern's front changes: match offsets count in the text, so they
// stay what they were. Letters the table does not name pass unchanged.
EngineRequestFlags engine_request_flags(EngineFlavor kind, std::string_view pattern, std::string_view flags);

}  // namespace tb
