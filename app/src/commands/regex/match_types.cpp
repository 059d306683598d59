/*
 * Builds the JSON of match and replace results field by field, in the order the keys are to
 * appear.
 */
#include "commands/regex/match_types.h"

namespace tb {

Json to_json(const MatchResult& m) {
  Json out = Json::object();
  out["match"] = m.match;
  out["index"] = m.index;
  Json groups = Json::object();
  // The map is unordered, so group names come out in no fixed order.
  for (const auto& [name, text] : m.groups) groups[name] = text;
  out["groups"] = std::move(groups);
  Json captures = Json::array();
  // A capture without a value becomes null instead of being dropped, so later captures keep their
  // positions.
  for (const auto& c : m.captures) captures.push_back(c ? Json(*c) : Json(nullptr));
  out["captures"] = std::move(captures);
  out["engine_note"] = m.engine_note;
  return out;
}

Json to_json(const std::vector<MatchResult>& matches) {
  Json out = Json::array();
  for (const auto& m : matches) out.push_back(to_json(m));
  return out;
}

Json to_json(const ReplaceResult& r) {
  Json out = Json::object();
  out["result"] = r.result;
  out["count"] = r.count;
  Json reps = Json::array();
  // Offsets refer to the original subject, not to the replaced text.
  for (const auto& rep : r.replacements) reps.push_back(Json::array({rep.start, rep.end, rep.text}));
  out["replacements"] = std::move(reps);
  return out;
}

}  // namespace tb
