// tavelbrook-bridge-bench MEGABYTES SECONDS ROUNDS
//
// One test_regex call of a MEGABYTES text, as the page posts it to the
// command bridge, taken from the message text to the reply text the page
// receives, by the dispatcher and the Go engine program (started beside this
// program). Two ways, in alternating turns of SECONDS each:
//   direct  - what the bridge does: read the message where it lies with its
//             direct reader, let the command move the text out of the
//             arguments, write the reply text straight from the value;
//   copying - what the bridge used to do: copy the message into a
//             std::string for Json::parse, copy the text out of the
//             arguments, and copy the reply value into a tree holding "ok".
// Prints, per way, the median over ROUNDS of the milliseconds per call, for
// the whole call and for the native side alone (the call less the time
// inside the dispatcher's command).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "main/call_json.h"
#include "main/dispatcher.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Times {
  double call_ms = 0;
  double native_ms = 0;
};

std::string message_for(std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  const char* words[] = {"lorem ", "ipsum ", "dolor ", "sit ", "amet ", "élan ", "tab\t", "line\n"};
  for (unsigned i = 0; text.size() < bytes; i = i * 1103515245u + 12345u)
    text += words[(i >> 16) % 8];
  text.resize(bytes - 40);
  text += " Updated July 2021 ";
  while (text.size() < bytes) text += ' ';
  tb::Json call = {{"kind", "command"},
                   {"name", "test_regex"},
                   {"args", {{"pattern", "Updated \\w+ \\d+"}, {"text", text}, {"flags", "g"}, {"flavor", "go"}}}};
  return tb::dump_json(call);
}

std::string one_call(std::string_view message, bool copying, double& inside_ms) {
  tb::Json call;
  if (copying) {
    const std::string text(message);
    call = tb::Json::parse(text);
  } else {
    call = tb::parse_call_json(message);
  }
  tb::Json args = std::move(call["args"]);
  if (copying) {
    volatile std::size_t keep = args["text"].get<std::string>().size();
    (void)keep;
  }
  const auto start = Clock::now();
  std::optional<tb::Reply> reply = tb::invoke_blocking(tb::InvokeCall{"test_regex", std::move(args), nullptr});
  inside_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!reply || !reply->ok) {
    std::fprintf(stderr, "call failed: %s\n", reply ? tb::dump_json(reply->value).c_str() : "unknown");
    std::exit(1);
  }
  if (!copying) return tb::reply_text(*reply);
  tb::Json out = tb::Json::object();
  out["ok"] = reply->ok;
  out["value"] = reply->value;
  return tb::dump_json(out);
}

Times turn(const std::string& message, bool copying, double seconds) {
  const auto start = Clock::now();
  long calls = 0;
  double inside_ms = 0, elapsed = 0;
  do {
    const std::string reply = one_call(message.c_str(), copying, inside_ms);
    if (reply.size() < 20) std::exit(1);
    ++calls;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  const double per_call = elapsed * 1000 / calls;
  return Times{per_call, per_call - inside_ms / calls};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tavelbrook-bridge-bench MEGABYTES SECONDS ROUNDS\n");
    return 2;
  }
  const std::string message = message_for(static_cast<std::size_t>(std::atof(argv[1]) * 1'000'000));
  const double seconds = std::atof(argv[2]);
  const int rounds = std::max(1, std::atoi(argv[3]));
  double unused = 0;
  one_call(message, false, unused);  // starts the engine program
  std::vector<double> call[2], native[2];
  for (int r = 0; r < rounds; ++r) {
    for (int copying = 0; copying < 2; ++copying) {
      const bool which = (r % 2) ? !copying : copying;  // who goes first alternates
      Times t = turn(message, which, seconds);
      call[which].push_back(t.call_ms);
      native[which].push_back(t.native_ms);
    }
  }
  std::printf("%s MB  direct: call %.2f ms, native side %.2f ms   copying: call %.2f ms, native side %.2f ms\n",
              argv[1], median(call[0]), median(native[0]), median(call[1]), median(native[1]));
  return 0;
}
