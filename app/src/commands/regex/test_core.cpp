// The test core: the flavour's engine program when one is present, otherwise
// one of the four in-process engines by a fixed fallback table.
#include "commands/regex/test_core.h"

#include <atomic>

#include "commands/regex/find_loops.h"
#include "engine_host/engine_host.h"
#include "engines/in_process/ecmascript_engine.h"
#include "engines/in_process/pcre2_engine.h"
#include "tavelbrook/script_runner.h"

namespace tb {
namespace {

// The names are compared with the flavour after choose_engine has lower-cased it, so an entry with
// a capital letter would never match. A flavour in none of the three tables falls through to the
// backtracking engine.
constexpr std::string_view kRustSyntaxFallbacks[] = {"rust", "go", "re2"};
constexpr std::string_view kEcmascriptFallbacks[] = {"javascript", "typescript", "dart"};
constexpr std::string_view kPcre2Fallbacks[] = {
    "php",    "elixir", "r",       "perl",   "python", "java",  "scala",    "kotlin",
    "groovy", "clojure", "csharp", "ruby",   "mysql",  "postgres", "postgresql", "shell"};

// N is deduced from the array, so a table can grow without a count to keep in step. The comparison
// is exact.
template <std::size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

// The flags are already part of `prefixed`, written in front of the pattern by inline_flag_prefix,
// which is why this takes no flags argument. A compile failure becomes the outcome's error and no
// search starts.
TestOutcome test_backtracking(const std::string& prefixed, std::string_view text) {
  auto compiled = compile_backtracking(prefixed);
  if (!compiled) return Err{std::move(compiled).error()};
  return backtracking_find_all(compiled.value(), text, "backtrack-regex", false);
}

// Tries two engines in turn, and the note in the outcome tells which one answered. A pattern such
// as a(?=b) fails the first compile, is compiled again by the backtracking engine and is reported
// as "backtracking". If both refuse it, the caller sees the second engine's error and the first is
// dropped.
TestOutcome test_rust_syntax(const std::string& prefixed, std::string_view text,
                             const std::optional<std::string>& flavor) {
  auto compiled = compile_rust_syntax(prefixed);
  if (compiled) {
    const RustSyntaxPattern& p = compiled.value();
    const std::string note =
        flavor && *flavor == "rust" ? "authentic-rust-regex" : "rust-syntax";
    return budget_find_all(
        text,
        [&](std::size_t pos, const TemplateRequest* t) {
          return rust_syntax_find_at(p, text, pos, t);
        },
        note, true);
  }
  // What Rust's syntax refuses (look-around, back-references) the
  // backtracking engine may still take.
  auto fallback = compile_backtracking(prefixed);
  if (!fallback) return Err{std::move(fallback).error()};
  return backtracking_find_all(fallback.value(), text, "backtracking", true);
}

// Unlike its neighbours this takes the bare pattern, because the flags go to the compiler through
// ecmascript_flags instead of an inline prefix.
TestOutcome test_ecmascript(const std::string& pattern, std::string_view text,
                            const std::string& flags) {
  auto compiled = compile_ecmascript(pattern, ecmascript_flags(flags));
  if (!compiled) return Err{std::move(compiled).error()};
  const EcmascriptPattern& p = compiled.value();
  auto run = [&](std::size_t pos, const TemplateRequest* t) {
    return ecmascript_find_at(p, text, pos, t);
  };
  const std::string note = "authentic-ecmascript";
  // The y flag needs a different loop, not just a different compile, so the raw flag string is
  // looked at once more here.
  if (flags.find('y') != std::string::npos) return sticky_find_all(text, run, note);
  return budget_find_all(text, run, note, false);
}

TestOutcome test_pcre2(const std::string& prefixed, std::string_view text) {
  auto compiled = compile_pcre2(prefixed);
  if (!compiled) return Err{std::move(compiled).error()};
  const Pcre2Pattern& p = compiled.value();
  return budget_find_all(
      text,
      [&](std::size_t pos, const TemplateRequest* t) { return pcre2_find_at(p, text, pos, t); },
      "pcre2", false);
}

}  // namespace

bool interpreter_found(EngineFlavor kind) {
  using sidecar::runner::Program;
  switch (kind) {
    case EngineFlavor::R: return sidecar::runner::locate_interpreter(Program::R).has_value();
    case EngineFlavor::Elixir: return sidecar::runner::locate_interpreter(Program::Elixir).has_value();
    case EngineFlavor::Dart: return sidecar::runner::locate_interpreter(Program::Dart).has_value();
    default: return true;
  }
}

// The first test also guards the array below: the kind is used as an index, so only engine-program
// kinds, whose values must stay under kEngineProgramKinds, may reach it.
bool engine_program_ready(EngineFlavor kind) {
  if (!is_engine_program(kind) || !sidecar_available(kind)) return false;
  // 0 not yet looked up, 1 missing, 2 found; filled like the presence cache.
  static std::atomic<unsigned char> interpreter[kEngineProgramKinds];
  std::atomic<unsigned char>& slot = interpreter[static_cast<int>(kind)];
  // Two threads that both read 0 each do the lookup and store their answer; no lock is needed for
  // that. Once stored, the answer stays, so an interpreter installed later is not noticed until
  // the next run.
  unsigned char known = slot.load(std::memory_order_acquire);
  if (known == 0) {
    known = interpreter_found(kind) ? 2 : 1;
    slot.store(known, std::memory_order_release);
  }
  return known == 2;
}

// A ready engine program wins over the tables. "dart" without its program or interpreter, for
// example, is found in the second table and runs on the ECMAScript engine.
EngineFlavor choose_engine(const std::optional<std::string>& flavor) {
  if (!flavor) return EngineFlavor::InProcessBacktracking;
  const EngineFlavor kind = from_flavor(*flavor);
  if (kind != EngineFlavor::InProcessBacktracking && engine_program_ready(kind)) return kind;
  const std::string lower = unicode_lower(*flavor);
  if (listed(kRustSyntaxFallbacks, lower)) return EngineFlavor::InProcessRustSyntax;
  if (listed(kEcmascriptFallbacks, lower)) return EngineFlavor::InProcessEcmascript;
  if (listed(kPcre2Fallbacks, lower)) return EngineFlavor::InProcessPcre2;
  return EngineFlavor::InProcessBacktracking;
}

// Shared by the plain backtracking path and the fallback of the Rust path, which differ in the
// note and in the empty-match rule they pass.
TestOutcome backtracking_find_all(const BacktrackingPattern& pattern, std::string_view subject,
                                  const std::string& note, bool adjacent_empty_rule) {
  return budget_find_all(
      subject,
      [&](std::size_t pos, const TemplateRequest* t) {
        return backtracking_find_at(pattern, subject, pos, t);
      },
      note, adjacent_empty_rule);
}

TestOutcome run_test_regex(std::string pattern, std::string text, std::string flags,
                           std::optional<std::string> flavor) {
  // The limit counts bytes, not characters, and is checked before an engine is chosen. A text of
  // exactly the limit is accepted.
  if (text.size() > kInputLimitBytes) return Err{regex_error_input_too_large(text.size())};
  const EngineFlavor kind = choose_engine(flavor);
  if (is_engine_program(kind)) {
    // The request carries the pattern and flags that engine_request_flags returns, not the
    // caller's own. `text` is moved into it, so it must not be read after this point.
    EngineRequestFlags sent = engine_request_flags(kind, pattern, flags);
    SidecarRequest request{"test", std::move(sent.pattern), std::move(sent.flags), std::move(text), std::nullopt,
                           flavor};
    return sidecar_test(kind, request);
  }
  switch (kind) {
    case EngineFlavor::InProcessRustSyntax:
      return test_rust_syntax(inline_flag_prefix(pattern, flags, flavor), text, flavor);
    case EngineFlavor::InProcessEcmascript:
      return test_ecmascript(pattern, text, flags);
    case EngineFlavor::InProcessPcre2:
      return test_pcre2(inline_flag_prefix(pattern, flags, flavor), text);
    default:
      return test_backtracking(inline_flag_prefix(pattern, flags, flavor), text);
  }
}

}  // namespace tb
