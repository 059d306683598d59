/*
 * Turns a named call with JSON arguments into a reply by matching the name against a table of
 * small adapter functions. An adapter decodes its arguments, runs the real command on the caller's
 * thread and wraps the outcome as a success or failure value. Exceptions thrown on the way become
 * failure replies in the lookup code. The menu command stands outside the table because it
 * finishes later through the desktop object. The blocking entry point takes the same path with a
 * future wrapped around the reply.
 */
#include "main/dispatcher.h"

#include <future>
#include <utility>

#include "commands/dictation/transcribe_audio.h"
#include "commands/editor_bridge/editor_bridge_commands.h"
#include "commands/filesystem/grep_files.h"
#include "commands/filesystem/spotlight_index.h"
#include "commands/filesystem/write_file.h"
#include "commands/keychain/keychain_commands.h"
#include "commands/regex/replace_driver.h"
#include "commands/regex/test_core.h"
#include "engine_host/engine_host.h"
#include "engines/engine_flavor.h"
#include "main/command_args.h"

namespace tb {
namespace {

Reply success(Json value) { return Reply{true, std::move(value)}; }
Reply failure(Json value) { return Reply{false, std::move(value)}; }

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

// Answers from the flavor alone: true for a kind other than InProcessBacktracking, whether or not
// the engine's program is ready.
Reply engine_available_for_flavor(const CommandArgs& a) {
  const EngineFlavor kind = from_flavor(a.string("flavor"));
  return success(Json(kind != EngineFlavor::InProcessBacktracking));
}

Reply engine_enabled_for_flavor(const CommandArgs& a) {
  const EngineFlavor kind = from_flavor(a.string("flavor"));
  // For InProcessBacktracking the && stops at its left side, so the answer is false and
  // engine_program_ready is not asked.
  return success(Json(kind != EngineFlavor::InProcessBacktracking && engine_program_ready(kind)));
}

// A message string on failure, null on success.
Reply done_or_message(std::optional<std::string> error) {
  if (error) return failure(Json(std::move(*error)));
  return success(Json());
}

Reply write_file_bytes(const CommandArgs& a) {
  std::string path = a.string("path");
  std::vector<std::uint8_t> data = a.bytes("data");
  // The bytes are viewed in place together with their count, so zero bytes inside the data do not
  // cut it short; `data` has to outlive the call.
  return done_or_message(write_user_file(
      path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size())));
}

Reply write_file_text(const CommandArgs& a) {
  std::string path = a.string("path");
  std::string contents = a.string("contents");
  return done_or_message(write_user_file(path, contents));
}

Reply update_spotlight_index(const CommandArgs& a) {
  std::vector<Json> patterns = a.array("patterns");
  // The tb:: prefix reaches the function declared directly in tb; unqualified, the name would find
  // this wrapper first. The other wrappers that share a name with their command do the same.
  return done_or_message(tb::update_spotlight_index(patterns));
}

Reply grep_files(const CommandArgs& a) {
  std::string directory = a.string("directory");
  std::string pattern = a.string("pattern");
  std::string flags = a.string("flags");
  Result<std::vector<GrepResult>, RegexError> out = tb::grep_files(directory, pattern, flags);
  if (!out.ok()) return failure(regex_error_to_invoke_error(std::move(out).error()));
  return success(to_json(out.value()));
}

Reply keychain_get_secret(const CommandArgs& a) {
  std::string key = a.string("key");
  auto out = tb::keychain_get_secret(key);
  if (!out.ok()) return failure(Json(std::move(out).error()));
  // An absent secret is a success holding null, so the page can tell it from a failed lookup,
  // which was answered above.
  return success(out.value() ? Json(*std::move(out).value()) : Json(nullptr));
}

Reply keychain_set_secret(const CommandArgs& a) {
  std::string key = a.string("key");
  std::string value = a.string("value");
  auto out = tb::keychain_set_secret(key, value);
  if (!out.ok()) return failure(Json(std::move(out).error()));
  return success(Json(nullptr));
}

Reply keychain_remove_secret(const CommandArgs& a) {
  std::string key = a.string("key");
  auto out = tb::keychain_remove_secret(key);
  if (!out.ok()) return failure(Json(std::move(out).error()));
  return success(Json(nullptr));
}

Reply transcribe_audio(const CommandArgs& a) {
  std::string audio = a.string("audioBase64");
  std::optional<std::string> language = a.optional_string("language");
  auto out = tb::transcribe_audio(audio, language);
  if (!out.ok()) return failure(Json(std::move(out).error()));
  return success(Json(std::move(out).value()));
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

// Names are compared exactly, case included, and the first match wins, so a new command needs a
// distinct name here. set_menu_strings is taken before this table is searched.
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
      // Arguments and reply move to the desktop object and must not be used here afterwards. The
      // true returned below says the command is known, not that it has finished.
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
      // This text goes out as it is, without the command name that the general handler puts in
      // front.
      out = failure(Json(e.what()));
    } catch (const std::exception& e) {
      // No input may end the program: an unexpected failure is this
      // command's failure reply.
      out = failure(Json(call.name + " failed: " + e.what()));
    }
    // Sent outside the try block, so that an exception from the callback itself is not caught
    // above and answered with a second reply.
    reply(std::move(out));
    return true;
  }
  return false;
}

std::optional<Reply> invoke_blocking(InvokeCall call) {
  // std::function needs a copyable callable and std::promise can only be moved, so the lambda
  // holds it through a shared pointer. A second reply would make set_value throw.
  auto promise = std::make_shared<std::promise<Reply>>();
  std::future<Reply> future = promise->get_future();
  // An unknown name gets no reply, so this must return before get(), which would wait forever on
  // the promise still held here.
  if (!invoke_handler(std::move(call), [promise](Reply r) { promise->set_value(std::move(r)); }))
    return std::nullopt;
  // A table command has replied by now and its value is ready. set_menu_strings with a desktop
  // blocks here until its task replies, so that task must not depend on this thread.
  return future.get();
}

}  // namespace tb
