// Reading command arguments by key, with the argument-error texts the
// interface shows ("invalid args `KEY` for command `CMD`: REASON").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json.h"

namespace tb {

class ArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CommandArgs {
 public:
  CommandArgs(const Json& args, std::string command) : args_(args), command_(std::move(command)) {}
  // Arguments the reader may take texts out of (take_string).
  CommandArgs(Json& args, std::string command)
      : args_(args), owned_(&args), command_(std::move(command)) {}

  std::string string(const char* key) const;
  // string(key), moved out of the arguments when they were given as ours to
  // change, so that a large text is not copied again; the key then holds an
  // empty string. Read each key once this way.
  std::string take_string(const char* key);
  std::optional<std::string> optional_string(const char* key) const;
  std::vector<std::uint8_t> bytes(const char* key) const;
  std::vector<Json> array(const char* key) const;
  std::map<std::string, std::string> string_map(const char* key) const;
  std::optional<Json> optional_any(const char* key) const;

 private:
  const Json* find(const char* key) const;
  const Json& required(const char* key) const;
  [[noreturn]] void fail(const char* key, const std::string& reason) const;

  const Json& args_;
  Json* owned_ = nullptr;
  std::string command_;
};

// How a JSON value is named in a type error: "null", "integer `5`",
// "string \"x\"", "sequence", "map", ...
std::string describe_unexpected(const Json& value);

}  // namespace tb
