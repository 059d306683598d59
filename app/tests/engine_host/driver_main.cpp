// tavelbrook-host-driver idle|busy KIND...: starts the engine programs of the
// named kinds (go, shell, python, csharp; shell is the stand-in beside this
// program) through the host's front door, as the desktop program does.
//
// idle: each engine answers one request; the program prints the engines'
//       process ids on one line and waits.
// busy: each engine is sent a request with a catastrophic pattern that keeps
//       it busy for ever; the program prints "busy" and waits. These records
//       are made here with an hour's time-out, so that on a loaded machine
//       the host does not replace a busy engine before the test has seen it.
//
// While waiting, SIGUSR1 makes it return from main (an orderly exit) and
// SIGUSR2 makes it crash (abort); anything else, SIGKILL included, comes from
// outside. The test around it checks that no engine outlives it.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "engine_host/engine_host.h"
#include "engine_host/exchange.h"
#include "engine_host/locate.h"

namespace {

struct Kind {
  tb::EngineFlavor flavor;
  const char* busy_pattern;  // runs for ever on busy_text
};

const std::map<std::string, Kind>& kinds() {
  static const std::map<std::string, Kind> table = {
      {"go", {tb::EngineFlavor::Go, nullptr}},  // Go's engine has no runaway matches
      {"shell", {tb::EngineFlavor::Shell, "spin"}},
      {"python", {tb::EngineFlavor::Python, "(a+)+$"}},
      {"csharp", {tb::EngineFlavor::CSharp, "(a+)+$"}},
  };
  return table;
}

const std::string busy_text = std::string(64, 'a') + "!";

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc < 3 || (mode != "idle" && mode != "busy")) {
    std::fprintf(stderr, "usage: tavelbrook-host-driver idle|busy KIND...\n");
    return 2;
  }
  // The two signals are taken by sigwait below; every thread started from
  // here on inherits the block.
  sigset_t wanted;
  sigemptyset(&wanted);
  sigaddset(&wanted, SIGUSR1);
  sigaddset(&wanted, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &wanted, nullptr);

  for (int i = 2; i < argc; ++i) {
    const auto found = kinds().find(argv[i]);
    if (found == kinds().end() || (mode == "busy" && !found->second.busy_pattern)) {
      std::fprintf(stderr, "no such kind for %s: %s\n", mode.c_str(), argv[i]);
      return 2;
    }
    const Kind kind = found->second;
    if (mode == "idle") {
      auto out = tb::sidecar_test(kind.flavor, {"test", "a", "", "banana", std::nullopt, argv[i]});
      const auto pid = tb::sidecar_running_pid(kind.flavor);
      if (!out.ok() || !pid) {
        std::fprintf(stderr, "engine %s did not start: %s\n", argv[i],
                     out.ok() ? "no process" : out.error().message.c_str());
        return 1;
      }
      std::printf("%d ", static_cast<int>(*pid));
    } else {
      const auto flavor = kind.flavor;
      auto* record = new tb::SidecarProcess(
          argv[i], tb::engine_start_arguments(flavor), [flavor] { return tb::locate_binary(flavor); },
          std::chrono::hours(1));
      std::thread([record, kind, name = std::string(argv[i])] {
        tb::sidecar_call(*record, {"test", kind.busy_pattern, "", busy_text, std::nullopt, name});
      }).detach();
    }
  }
  std::printf(mode == "idle" ? "\n" : "busy\n");
  std::fflush(stdout);

  // Left alone (its test gone), it ends by itself, and its engines with it.
  ::alarm(600);
  int signal = 0;
  sigwait(&wanted, &signal);
  if (signal == SIGUSR2) std::abort();
  return 0;
}
