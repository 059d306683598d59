// tavelbrook-host-bench LABEL PATTERN TEXT-FILE SECONDS [WARM-UP-SECONDS]
//
// Sends test requests for one pattern and text through the engine process
// host to the engine program of LABEL (started beside this program) for about
// SECONDS, and prints "requests seconds matches" on one line. Before that,
// requests go untimed for WARM-UP-SECONDS (default: just the first one), so
// that an engine with a JIT is measured as warm as its in-process rival.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine_host/engine_host.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr,
                 "usage: tavelbrook-host-bench LABEL PATTERN TEXT-FILE SECONDS [WARM-UP-SECONDS]\n");
    return 2;
  }
  const std::string label = argv[1];
  int kind = -1;
  for (int k = 0; k < tb::kEngineProgramKinds; ++k) {
    if (tb::engine_label(static_cast<tb::EngineFlavor>(k)) == label) kind = k;
  }
  if (kind < 0) {
    std::fprintf(stderr, "unknown engine label %s\n", label.c_str());
    return 2;
  }
  std::ifstream in(argv[3], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const double budget = std::atof(argv[4]);
  const double warm_up = argc == 6 ? std::atof(argv[5]) : 0;
  const tb::SidecarRequest request{"test", argv[2], "", text, std::nullopt, label};
  const auto flavor = static_cast<tb::EngineFlavor>(kind);

  // The first request starts the engine program; it is not timed, nor are
  // the others of the warm-up.
  using Clock = std::chrono::steady_clock;
  const auto warm_start = Clock::now();
  do {
    auto warm = tb::sidecar_test(flavor, request);
    if (!warm.ok()) {
      std::fprintf(stderr, "%s\n", warm.error().message.c_str());
      return 1;
    }
  } while (std::chrono::duration<double>(Clock::now() - warm_start).count() < warm_up);
  const auto start = Clock::now();
  long requests = 0;
  double elapsed = 0;
  std::size_t matches = 0;
  do {
    auto out = tb::sidecar_test(flavor, request);
    if (!out.ok()) {
      std::fprintf(stderr, "%s\n", out.error().message.c_str());
      return 1;
    }
    matches = out.value().size();
    ++requests;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < budget);
  std::printf("%ld %.6f %zu\n", requests, elapsed, matches);
  return 0;
}
