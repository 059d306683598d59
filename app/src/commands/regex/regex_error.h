// RegexError: the one error type of test, replace and file search.
//
// Its JSON form is an external interface: consumers read it by `kind`, and its
// keys are written in byte order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/json.h"

namespace tb {

inline constexpr std::uint64_t kInputLimitBytes = 10'000'000;
inline constexpr std::uint64_t kOutputLimitBytes = 10'000'000;
inline constexpr std::uint64_t kSafetyLimit = 10'000;

struct RegexError {
  enum class Kind {
    InvalidPattern,
    EngineNotSupported,
    InputTooLarge,
    OutputTooLarge,
    SafetyLimitExceeded,
    Timeout,
    Sidecar,
    Other,
  };

  Kind kind = Kind::Other;
  std::string message;                 // InvalidPattern, Sidecar, Other
  std::string flavor;                  // EngineNotSupported
  std::optional<std::string> construct;  // EngineNotSupported
  std::string engine;                  // Sidecar, Timeout
  std::string what;                    // SafetyLimitExceeded
  std::uint64_t limit = 0;             // SafetyLimitExceeded
  std::uint64_t limit_bytes = 0;       // InputTooLarge, OutputTooLarge
  std::uint64_t got_bytes = 0;         // InputTooLarge

  bool operator==(const RegexError&) const = default;
};

const char* regex_error_kind_name(RegexError::Kind kind);

RegexError regex_error_invalid_pattern(std::string message);
RegexError regex_error_other(std::string message);
RegexError regex_error_sidecar(std::string engine, std::string message);
RegexError regex_error_input_too_large(std::uint64_t got_bytes);
RegexError regex_error_output_too_large();
RegexError regex_error_safety_limit(std::string what);
RegexError regex_error_engine_not_supported(std::string flavor,
                                            std::optional<std::string> construct);
RegexError regex_error_timeout(std::string engine);

// The JSON object of the error, keys in byte order.
SortedJson serialize_regex_error(const RegexError& error);

// The command failure value: the serialised error (as a Json value whose keys
// keep the sorted order).
Json regex_error_to_invoke_error(RegexError error);

}  // namespace tb
