// The host's front door: one process record per engine kind, kept for the
// whole run, and the test and replace exchanges the core asks for.
#include "engine_host/engine_host.h"

#include <array>
#include <memory>
#include <mutex>

#include "engine_host/decode.h"
#include "engine_host/exchange.h"
#include "engine_host/locate.h"
#include "engine_host/process.h"

namespace tb {
namespace {

// Records are made on first use and deliberately never freed: a request
// still running on another thread at exit must not find its record
// destroyed. The engines need no exit handler either: each one is killed by
// its parent-death signal when the program ends, however it ends. Each
// record starts its program lazily.
SidecarProcess& engine_process(EngineFlavor kind) {
  using Records = std::array<SidecarProcess*, kEngineProgramKinds>;
  static const Records records = [] {
    Records r;
    for (int i = 0; i < kEngineProgramKinds; ++i) {
      const auto k = static_cast<EngineFlavor>(i);
      r[i] = new SidecarProcess(std::string(engine_label(k)), engine_start_arguments(k),
                                [k] { return locate_binary(k); });
    }
    return r;
  }();
  return *records[static_cast<int>(kind)];
}

RegexError not_an_engine_program(EngineFlavor kind) {
  return regex_error_other("engine kind " + std::to_string(static_cast<int>(kind)) +
                           " has no engine program");
}

}  // namespace

TestOutcome sidecar_test(EngineFlavor kind, const SidecarRequest& request) {
  if (!is_engine_program(kind)) return Err{not_an_engine_program(kind)};
  SidecarProcess& process = engine_process(kind);
  auto reply = sidecar_call(process, request);
  if (!reply.ok()) return Err{std::move(reply).error()};
  return map_test_reply(std::move(reply).value(), "authentic-" + process.name);
}

ReplaceOutcome sidecar_replace(EngineFlavor kind, const SidecarRequest& request) {
  if (!is_engine_program(kind)) return Err{not_an_engine_program(kind)};
  auto reply = sidecar_call(engine_process(kind), request);
  if (!reply.ok()) return Err{std::move(reply).error()};
  return map_replace_reply(std::move(reply).value());
}

std::optional<pid_t> sidecar_running_pid(EngineFlavor kind) {
  if (!is_engine_program(kind)) return std::nullopt;
  SidecarProcess& process = engine_process(kind);
  std::lock_guard guard(process.slot_lock);
  if (!process.slot) return std::nullopt;
  return process.slot->pid();
}

}  // namespace tb
