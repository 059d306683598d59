// Test and replace answer only once the in-process engines are built; until
// then they say so instead of pretending to match.
#include "commands/regex/replace_driver.h"
#include "commands/regex/test_core.h"

namespace tb {

EngineFlavor choose_engine(const std::optional<std::string>&) {
  return EngineFlavor::InProcessBacktracking;
}

TestOutcome run_test_regex(std::string, std::string text, std::string,
                           std::optional<std::string>) {
  if (text.size() > kInputLimitBytes) return Err{regex_error_input_too_large(text.size())};
  return Err{regex_error_other("test_regex is not available yet: no regex engine is built in")};
}

ReplaceOutcome run_replace_regex(std::string, std::string text, std::string, std::string,
                                 std::optional<std::string>) {
  if (text.size() > kInputLimitBytes) return Err{regex_error_input_too_large(text.size())};
  return Err{
      regex_error_other("replace_regex is not available yet: no regex engine is built in")};
}

}  // namespace tb
