// tavelbrook-host-driver exit|wait: starts two engine programs (the Go
// engine and the stand-in beside this program), prints their process ids on
// one line, then returns from main (exit) or waits to be killed (wait). The
// test around it checks that neither engine outlives this program.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine_host/engine_host.h"

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "exit") != 0 && std::strcmp(argv[1], "wait") != 0)) {
    std::fprintf(stderr, "usage: tavelbrook-host-driver exit|wait\n");
    return 2;
  }
  const tb::EngineFlavor kinds[] = {tb::EngineFlavor::Go, tb::EngineFlavor::Shell};
  for (auto kind : kinds) {
    auto out = tb::sidecar_test(kind, {"test", "a", "", "banana", std::nullopt, "go"});
    auto pid = tb::sidecar_running_pid(kind);
    if (!out.ok() || !pid || ::kill(*pid, 0) != 0) {
      std::fprintf(stderr, "engine %d did not start: %s\n", static_cast<int>(kind),
                   out.ok() ? "no process" : out.error().message.c_str());
      return 1;
    }
    std::printf("%d ", static_cast<int>(*pid));
  }
  std::printf("\n");
  std::fflush(stdout);
  if (std::strcmp(argv[1], "wait") == 0) {
    while (true) ::pause();
  }
  return 0;
}
