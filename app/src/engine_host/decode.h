// Engine replies: decoding one reply line, and mapping the decoded reply to
// what the test and replace commands return.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/regex/match_types.h"
#include "core/result.h"

namespace tb {

struct SidecarMatch {
  std::string match;
  std::uint64_t index = 0;
  std::unordered_map<std::string, std::string> groups;
  std::vector<std::optional<std::string>> captures;

  bool operator==(const SidecarMatch&) const = default;
};

struct SidecarResponse {
  enum class Status { Ok, OkReplace, Error };

  Status status = Status::Error;
  std::vector<SidecarMatch> matches;      // Ok
  std::string result;                     // OkReplace
  std::vector<Replacement> replacements;  // OkReplace, empty when absent
  std::string message;                    // Error
};

// One reply line (its line feed may be included). On failure, the reader's
// error text; nothing of a partly decoded reply is kept.
Result<SidecarResponse, std::string> decode_sidecar_response(std::string_view line);

// An "ok" reply becomes the matches, each noted `engine_note`; an "error"
// reply becomes InvalidPattern; a replace answer becomes Other.
TestOutcome map_test_reply(SidecarResponse reply, const std::string& engine_note);

// An "ok_replace" reply becomes the ReplaceResult with `count` = the number
// of triples; an "error" reply becomes InvalidPattern; matches become Other.
ReplaceOutcome map_replace_reply(SidecarResponse reply);

}  // namespace tb
