/*
 * Looks up command arguments in a JSON object and converts them to C++ values, with an ArgError
 * where a value does not fit. Lookups go through find; required turns its null pointer into an
 * error, while the optional readers return nullopt. The typed readers check the JSON type before
 * converting, so the message comes from describe_unexpected and not from the JSON library. Values
 * are copied out, except where take_string may move them.
 */
#include "main/command_args.h"

namespace tb {

std::string describe_unexpected(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    // Read as unsigned, since a value above the signed 64-bit maximum would otherwise be shown as
    // negative.
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    // dump keeps the short form: 1.5 is shown as 1.5, where std::to_string would give 1.500000.
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::string: {
      std::string text = dump_json(value);
      // A huge string is named by its start only, so the message stays readable.
      if (text.size() > 80) text = text.substr(0, 60) + "…\"";
      return "string " + text;
    }
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

const Json* CommandArgs::find(const char* key) const {
  // Arguments that are not an object hold no keys, so a required key is then reported as missing.
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

void CommandArgs::fail(const char* key, const std::string& reason) const {
  throw ArgError("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason);
}

const Json& CommandArgs::required(const char* key) const {
  const Json* v = find(key);
  // Only an absent key is missing. One that holds null is returned, and string() then reports
  // "invalid type: null, expected a string".
  if (!v) fail(key, "command " + command_ + " missing required key " + key);
  return *v;
}

std::string CommandArgs::string(const char* key) const {
  const Json& v = required(key);
  if (!v.is_string()) fail(key, "invalid type: " + describe_unexpected(v) + ", expected a string");
  return v.get<std::string>();
}

std::string CommandArgs::take_string(const char* key) {
  const Json& v = required(key);
  if (!v.is_string()) fail(key, "invalid type: " + describe_unexpected(v) + ", expected a string");
  if (!owned_) return v.get<std::string>();
  // The checks above have shown that the key exists and holds a string, so operator[] inserts
  // nothing and get_ref does not throw.
  return std::move((*owned_)[key].get_ref<std::string&>());
}

std::optional<std::string> CommandArgs::optional_string(const char* key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) fail(key, "invalid type: " + describe_unexpected(*v) + ", expected a string");
  return v->get<std::string>();
}

std::vector<std::uint8_t> CommandArgs::bytes(const char* key) const {
  const Json& v = required(key);
  if (!v.is_array()) fail(key, "invalid type: " + describe_unexpected(v) + ", expected a sequence");
  std::vector<std::uint8_t> out;
  out.reserve(v.size());
  for (const Json& e : v) {
    // The range is tested before the cast to a byte, which would turn 256 into 0. So 300 is an
    // invalid value, while 1.5 or "a" is an invalid type.
    if (e.is_number_integer() && e.get<std::int64_t>() >= 0 && e.get<std::int64_t>() <= 255) {
      out.push_back(static_cast<std::uint8_t>(e.get<std::int64_t>()));
    } else if (e.is_number_integer() || e.is_number_unsigned()) {
      fail(key, "invalid value: " + describe_unexpected(e) + ", expected u8");
    } else {
      fail(key, "invalid type: " + describe_unexpected(e) + ", expected u8");
    }
  }
  return out;
}

std::vector<Json> CommandArgs::array(const char* key) const {
  const Json& v = required(key);
  if (!v.is_array()) fail(key, "invalid type: " + describe_unexpected(v) + ", expected a sequence");
  return std::vector<Json>(v.begin(), v.end());
}

std::map<std::string, std::string> CommandArgs::string_map(const char* key) const {
  const Json& v = required(key);
  if (!v.is_object()) fail(key, "invalid type: " + describe_unexpected(v) + ", expected a map");
  std::map<std::string, std::string> out;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!it.value().is_string())
      fail(key, "invalid type: " + describe_unexpected(it.value()) + ", expected a string");
    out[it.key()] = it.value().get<std::string>();
  }
  return out;
}

std::optional<Json> CommandArgs::optional_any(const char* key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  return *v;
}

}  // namespace tb
