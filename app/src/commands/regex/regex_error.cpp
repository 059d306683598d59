/*
 * Factories build a RegexError with only the fields its kind uses, and the serialiser switches on
 * that same kind to decide which fields to write. The two sides must agree: a field set by a
 * factory but not listed in the serialiser's case never reaches the consumer. The last step turns
 * the sorted object into the value a failed command returns.
 */
#include "commands/regex/regex_error.h"

#include <utility>

namespace tb {

// These strings are the "kind" values that consumers read, so renaming one changes the external
// interface.
const char* regex_error_kind_name(RegexError::Kind kind) {
  switch (kind) {
    case RegexError::Kind::InvalidPattern: return "InvalidPattern";
    case RegexError::Kind::EngineNotSupported: return "EngineNotSupported";
    case RegexError::Kind::InputTooLarge: return "InputTooLarge";
    case RegexError::Kind::OutputTooLarge: return "OutputTooLarge";
    case RegexError::Kind::SafetyLimitExceeded: return "SafetyLimitExceeded";
    case RegexError::Kind::Timeout: return "Timeout";
    case RegexError::Kind::Sidecar: return "Sidecar";
    case RegexError::Kind::Other: return "Other";
  }
  // Reached only if the value matches no enumerator, for instance after a bad cast.
  return "Other";
}

RegexError regex_error_invalid_pattern(std::string message) {
  RegexError e;
  e.kind = RegexError::Kind::InvalidPattern;
  e.message = std::move(message);
  return e;
}

RegexError regex_error_other(std::string message) {
  RegexError e;
  e.kind = RegexError::Kind::Other;
  e.message = std::move(message);
  return e;
}

RegexError regex_error_sidecar(std::string engine, std::string message) {
  RegexError e;
  e.kind = RegexError::Kind::Sidecar;
  e.engine = std::move(engine);
  e.message = std::move(message);
  return e;
}

// The limit is filled in here, so callers pass only the size they measured.
RegexError regex_error_input_too_large(std::uint64_t got_bytes) {
  RegexError e;
  e.kind = RegexError::Kind::InputTooLarge;
  e.limit_bytes = kInputLimitBytes;
  e.got_bytes = got_bytes;
  return e;
}

// No actual size is recorded: got_bytes stays 0 and is left out of the JSON for this kind.
RegexError regex_error_output_too_large() {
  RegexError e;
  e.kind = RegexError::Kind::OutputTooLarge;
  e.limit_bytes = kOutputLimitBytes;
  return e;
}

// `what` names the loop that ran out, such as "Match" or "Replacement"; the limit is always
// kSafetyLimit.
RegexError regex_error_safety_limit(std::string what) {
  RegexError e;
  e.kind = RegexError::Kind::SafetyLimitExceeded;
  e.what = std::move(what);
  e.limit = kSafetyLimit;
  return e;
}

RegexError regex_error_engine_not_supported(std::string flavor,
                                            std::optional<std::string> construct) {
  RegexError e;
  e.kind = RegexError::Kind::EngineNotSupported;
  e.flavor = std::move(flavor);
  e.construct = std::move(construct);
  return e;
}

RegexError regex_error_timeout(std::string engine) {
  RegexError e;
  e.kind = RegexError::Kind::Timeout;
  e.engine = std::move(engine);
  return e;
}

// An input of 10,000,001 bytes gives
// {"got_bytes":10000001,"kind":"InputTooLarge","limit_bytes":10000000}: "kind" is assigned first
// but sorted into place.
SortedJson serialize_regex_error(const RegexError& error) {
  SortedJson out = SortedJson::object();
  out["kind"] = regex_error_kind_name(error.kind);
  switch (error.kind) {
    case RegexError::Kind::InvalidPattern:
    case RegexError::Kind::Other:
      out["message"] = error.message;
      break;
    case RegexError::Kind::EngineNotSupported:
      out["flavor"] = error.flavor;
      // Without a construct the key is omitted, not written as null, so consumers must test for
      // its presence.
      if (error.construct) out["construct"] = *error.construct;
      break;
    case RegexError::Kind::InputTooLarge:
      out["limit_bytes"] = error.limit_bytes;
      out["got_bytes"] = error.got_bytes;
      break;
    case RegexError::Kind::OutputTooLarge:
      out["limit_bytes"] = error.limit_bytes;
      break;
    case RegexError::Kind::SafetyLimitExceeded:
      out["what"] = error.what;
      out["limit"] = error.limit;
      break;
    case RegexError::Kind::Timeout:
      out["engine"] = error.engine;
      break;
    case RegexError::Kind::Sidecar:
      out["engine"] = error.engine;
      out["message"] = error.message;
      break;
  }
  return out;
}

// Converts between the two JSON types by way of text, writing the sorted object out and parsing it
// back.
Json regex_error_to_invoke_error(RegexError error) {
  try {
    // SortedJson iterates in byte order, so the ordered copy keeps that order.
    return Json::parse(dump_json(serialize_regex_error(error)));
  } catch (const std::exception& e) {
    // If writing or parsing throws, the caller gets a plain JSON string instead of an object with
    // a "kind".
    return Json(e.what());
  }
}

}  // namespace tb
