// The replace driver: the test core's road (limit, engine choice, pattern
// preparation) with the replace loop and its output and count limits.
#include "commands/regex/replace_driver.h"

#include "commands/regex/find_loops.h"
#include "commands/regex/test_core.h"
#include "engine_host/engine_host.h"
#include "engines/in_process/ecmascript_engine.h"
#include "engines/in_process/pcre2_engine.h"

namespace tb {

// Adapts the engine's one-match function to the runner shape replace_all expects. With "-" as the
// template and x* as the pattern, "ax" becomes "-a--" with count 3: an empty match at 0, "x" at 1,
// and an empty match at the end.
ReplaceOutcome backtracking_replace_all(const BacktrackingPattern& pattern,
                                        std::string_view subject, std::string_view tmpl) {
  return replace_all(subject, tmpl, [&](std::size_t pos, const TemplateRequest* t) {
    return backtracking_find_at(pattern, subject, pos, t);
  });
}

ReplaceOutcome run_replace_regex(std::string pattern, std::string text, std::string flags,
                                 std::string replacement, std::optional<std::string> flavor) {
  // The limit counts bytes, not characters, and exactly 10,000,000 still passes. Checking first
  // means an oversized text costs no compilation and no request to an engine program.
  if (text.size() > kInputLimitBytes) return Err{regex_error_input_too_large(text.size())};
  const EngineFlavor kind = choose_engine(flavor);
  if (is_engine_program(kind)) {
    EngineRequestFlags sent = engine_request_flags(kind, pattern, flags);
    // The text and replacement are moved away here, so this branch has to return without reaching
    // the in-process code below. The count and output limits of replace_all are not applied on
    // this path.
    SidecarRequest request{"replace", std::move(sent.pattern), std::move(sent.flags), std::move(text),
                           std::move(replacement), flavor};
    return sidecar_replace(kind, request);
  }
  // A view into the by-value parameter, which stays alive until every loop below has returned.
  const std::string_view subject = text;
  switch (kind) {
    case EngineFlavor::InProcessRustSyntax: {
      // Kept in a variable because both the first engine and the fallback compile the same
      // prefixed pattern.
      const std::string prefixed = inline_flag_prefix(pattern, flags, flavor);
      auto compiled = compile_rust_syntax(prefixed);
      if (compiled) {
        const RustSyntaxPattern& p = compiled.value();
        return replace_all(subject, replacement, [&](std::size_t pos, const TemplateRequest* t) {
          return rust_syntax_find_at(p, subject, pos, t);
        });
      }
      // Only a failed compilation leads here; an error while matching is returned from the loop
      // above. If this engine rejects the pattern too, its error is the one reported and the first
      // is dropped.
      auto fallback = compile_backtracking(prefixed);
      if (!fallback) return Err{std::move(fallback).error()};
      return backtracking_replace_all(fallback.value(), subject, replacement);
    }
    case EngineFlavor::InProcessEcmascript: {
      // No sticky mode here: y changes nothing in a replacement.
      auto compiled = compile_ecmascript(pattern, ecmascript_flags(flags));
      // Flags travel beside the pattern for this engine, where the other cases fold them into an
      // inline prefix.
      if (!compiled) return Err{std::move(compiled).error()};
      const EcmascriptPattern& p = compiled.value();
      return replace_all(subject, replacement, [&](std::size_t pos, const TemplateRequest* t) {
        return ecmascript_find_at(p, subject, pos, t);
      });
    }
    case EngineFlavor::InProcessPcre2: {
      auto compiled = compile_pcre2(inline_flag_prefix(pattern, flags, flavor));
      if (!compiled) return Err{std::move(compiled).error()};
      const Pcre2Pattern& p = compiled.value();
      return replace_all(subject, replacement, [&](std::size_t pos, const TemplateRequest* t) {
        return pcre2_find_at(p, subject, pos, t);
      });
    }
    // Takes InProcessBacktracking and any other flavor without a case of its own.
    default: {
      auto compiled = compile_backtracking(inline_flag_prefix(pattern, flags, flavor));
      if (!compiled) return Err{std::move(compiled).error()};
      return backtracking_replace_all(compiled.value(), subject, replacement);
    }
  }
}

}  // namespace tb
