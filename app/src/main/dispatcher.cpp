#include "main/dispatcher.h"

#include <future>
#include <utility>

#include "commands/editor_bridge/editor_bridge_commands.h"
#include "commands/regex/replace_driver.h"
#include "commands/regex/test_core.h"
#include "engine_host/engine_host.h"
#include "engines/engine_flavor.h"
#include "main/command_args.h"

namespace tb {
namespace {

Reply success(Json value) { return Reply{true, std::move(value)}; }
Reply failure(Json value) { return Reply{false, std::move(value)}; }

// Commands whose bodies are not part of this build answer with a plain
// message instead of a made-up success.
Reply not_available(const std::string& command) {
  return failure(Json(command + " is not available in this build yet"));
}

Reply test_regex(const CommandArgs& a) {
  std::string pattern = a.string("pattern");
  std::string text = a.string("text");
  std::string flags = a.string("flags");
  std::optional<std::string> flavor = a.optional_string("flavor");
  TestOutcome out =
      run_test_regex(std::move(pattern), std::move(text), std::move(flags), std::move(flavor));
  if (!out.ok()) return failure(regex_error_to_invoke_error(std::move(out).error()));
  return success(to_json(out.value()));
}

Reply replace_regex(const CommandArgs& a) {
  std::string pattern = a.string("pattern");
  std::string text = a.string("text");
  std::string flags = a.string("flags");
  std::string replacement = a.string("replacement");
  std::optional<std::string> flavor = a.optional_string("flavor");
  ReplaceOutcome out = run_replace_regex(std::move(pattern), std::move(text), std::move(flags),
                                         std::move(replacement), std::move(flavor));
  if (!out.ok()) return failure(regex_error_to_invoke_error(std::move(out).error()));
  return success(to_json(out.value()));
}

Reply engine_available_for_flavor(const CommandArgs& a) {
  const EngineFlavor kind = from_flavor(a.string("flavor"));
  return success(Json(kind != EngineFlavor::InProcessBacktracking));
}

Reply engine_enabled_for_flavor(const CommandArgs& a) {
  const EngineFlavor kind = from_flavor(a.string("flavor"));
  return success(Json(kind != EngineFlavor::InProcessBacktracking && sidecar_available(kind)));
}

Reply write_file_bytes(const CommandArgs& a) {
  a.string("path");
  a.bytes("data");
  return not_available("write_file_bytes");
}

Reply write_file_text(const CommandArgs& a) {
  a.string("path");
  a.string("contents");
  return not_available("write_file_text");
}

Reply update_spotlight_index(const CommandArgs& a) {
  a.array("patterns");
  return not_available("update_spotlight_index");
}

Reply grep_files(const CommandArgs& a) {
  a.string("directory");
  a.string("pattern");
  a.string("flags");
  // grep_files fails with a RegexError, like test and replace.
  return failure(regex_error_to_invoke_error(
      regex_error_other("grep_files is not available in this build yet")));
}

Reply keychain_get_secret(const CommandArgs& a) {
  a.string("key");
  return not_available("keychain_get_secret");
}

Reply keychain_set_secret(const CommandArgs& a) {
  a.string("key");
  a.string("value");
  return not_available("keychain_set_secret");
}

Reply keychain_remove_secret(const CommandArgs& a) {
  a.string("key");
  return not_available("keychain_remove_secret");
}

Reply transcribe_audio(const CommandArgs& a) {
  a.string("audioBase64");
  a.optional_string("language");
  return not_available("transcribe_audio");
}

Reply send_to_vscode(const CommandArgs& a) {
  std::string pattern = a.string("pattern");
  std::string flags = a.string("flags");
  std::optional<std::string> file_uri = a.optional_string("fileUri");
  std::optional<Json> range = a.optional_any("range");
  auto out = tb::send_to_vscode(bridge_sender(), pattern, flags, file_uri, range);
  if (!out.ok()) return failure(Json(out.error()));
  return success(Json(out.value()));
}

Reply vscode_connected(const CommandArgs&) { return success(Json(tb::vscode_connected(bridge_sender()))); }

using Body = Reply (*)(const CommandArgs&);

struct Command {
  const char* name;
  Body body;
};

constexpr Command kCommands[] = {
    {"test_regex", test_regex},
    {"replace_regex", replace_regex},
    {"engine_enabled_for_flavor", engine_enabled_for_flavor},
    {"engine_available_for_flavor", engine_available_for_flavor},
    {"write_file_bytes", write_file_bytes},
    {"write_file_text", write_file_text},
    {"update_spotlight_index", update_spotlight_index},
    {"grep_files", grep_files},
    {"keychain_get_secret", keychain_get_secret},
    {"keychain_set_secret", keychain_set_secret},
    {"keychain_remove_secret", keychain_remove_secret},
    {"transcribe_audio", transcribe_audio},
    {"send_to_vscode", send_to_vscode},
    {"vscode_connected", vscode_connected},
};

}  // namespace

std::string command_not_found(const std::string& name) { return "Command " + name + " not found"; }

bool invoke_handler(InvokeCall call, ReplyFn reply) {
  if (call.name == "set_menu_strings") {
    if (!call.desktop) {
      reply(failure(Json("set_menu_strings needs the desktop window")));
    } else {
      call.desktop->set_menu_strings(std::move(call.args), std::move(reply));
    }
    return true;
  }
  for (const Command& command : kCommands) {
    if (call.name != command.name) continue;
    Reply out;
    try {
      out = command.body(CommandArgs(call.args, call.name));
    } catch (const ArgError& e) {
      out = failure(Json(e.what()));
    } catch (const std::exception& e) {
      // No input may end the program: an unexpected failure is this
      // command's failure reply.
      out = failure(Json(call.name + " failed: " + e.what()));
    }
    reply(std::move(out));
    return true;
  }
  return false;
}

std::optional<Reply> invoke_blocking(InvokeCall call) {
  auto promise = std::make_shared<std::promise<Reply>>();
  std::future<Reply> future = promise->get_future();
  if (!invoke_handler(std::move(call), [promise](Reply r) { promise->set_value(std::move(r)); }))
    return std::nullopt;
  return future.get();
}

}  // namespace tb
