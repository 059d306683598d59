// test_regex next to a bare loop over the same engine library, per in-process
// engine, on a 10 MB text: prints the time of each and their ratio.
//
// The bare loops are each library's plainest find-all: the regex crates' own
// iterators, a PCRE2 loop with one match block, a JavaScript loop of exec.
#include <jsc/jsc.h>
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "commands/regex/test_core.h"

extern "C" int64_t tb_bench_count(int engine, const char* pattern, size_t pattern_len,
                                  const char* text, size_t len);

namespace {

using Clock = std::chrono::steady_clock;

struct Best {
  double ours = 1e18, bare = 1e18;
  int64_t ours_count = 0, bare_count = 0;
};

// Runs the two sides in turns and keeps the best time of each, so that a slow
// spell of a shared machine, or memory that is new to the process, falls on
// both sides alike rather than on whichever runs first. `prepare` runs
// untimed before each run of ours (test_regex takes its arguments by value;
// the command dispatcher moves them in, so their copy is not its cost).
Best best_of_turns(const std::function<int64_t()>& ours, const std::function<void()>& prepare,
                   const std::function<int64_t()>& bare) {
  Best b;
  auto time = [](const std::function<int64_t()>& run, double& best, int64_t& count) {
    const auto t0 = Clock::now();
    count = run();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  };
  for (int i = 0; i < 7; ++i) {
    prepare();
    time(ours, b.ours, b.ours_count);
    time(bare, b.bare, b.bare_count);
  }
  return b;
}

int64_t pcre2_bare(const std::string& pattern, const std::string& text) {
  int err = 0;
  PCRE2_SIZE off = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &err, &off,
                                   nullptr);
  if (code == nullptr) return -1;
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
  int64_t n = 0;
  PCRE2_SIZE pos = 0;
  while (pos <= text.size()) {
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), pos,
                               0, md, nullptr);
    if (rc < 0) break;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    ++n;
    pos = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
  }
  pcre2_match_data_free(md);
  pcre2_code_free(code);
  return n;
}

int64_t jsc_bare(const std::string& pattern, const std::string& text) {
  JSCContext* ctx = jsc_context_new();
  JSCValue* fn = jsc_context_evaluate(
      ctx, "(function (p, s) { var re = new RegExp(p, 'g'), n = 0; while (re.exec(s) !== null) n++; return n; })",
      -1);
  GBytes* pb = g_bytes_new(pattern.data(), pattern.size());
  GBytes* tb = g_bytes_new(text.data(), text.size());
  JSCValue* p = jsc_value_new_string_from_bytes(ctx, pb);
  JSCValue* s = jsc_value_new_string_from_bytes(ctx, tb);
  JSCValue* r = jsc_value_function_call(fn, JSC_TYPE_VALUE, p, JSC_TYPE_VALUE, s, G_TYPE_NONE);
  const int64_t n = jsc_value_to_int32(r);
  for (gpointer o : {static_cast<gpointer>(r), static_cast<gpointer>(s), static_cast<gpointer>(p),
                     static_cast<gpointer>(fn)}) {
    g_object_unref(o);
  }
  g_bytes_unref(pb);
  g_bytes_unref(tb);
  g_object_unref(ctx);
  return n;
}

std::string make_text() {
  // Mixed prose with some non-ASCII words; the rare literal appears 20 times.
  static const char* kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
                                 "adipiscing", "élit", "sed", "do", "eiusmod", "tempor",
                                 "incididunt", "ut", "labore", "et", "dolore", "magna", "aliqua"};
  std::string text;
  uint32_t seed = 12345;
  int needles = 0;
  while (text.size() < 10'000'000 - 32) {
    seed = seed * 1103515245 + 12345;
    text += kWords[(seed >> 16) % 19];
    text += (seed >> 8) % 13 == 0 ? ".\n" : " ";
    if (text.size() / 500'000 > static_cast<std::size_t>(needles)) {
      text += "qneedle ";
      ++needles;
    }
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // An optional argument keeps only the engines whose name contains it.
  const std::string only = argc > 1 ? argv[1] : "";
  const std::string text = make_text();
  struct Pattern {
    const char* label;
    std::string pattern;
  } patterns[] = {{"rare literal", "needle"}, {"class then literal", "[a-z]needle"}};
  struct Engine {
    const char* name;
    std::optional<std::string> flavor;
    std::function<int64_t(const std::string&)> bare;
  } engines[] = {
      {"backtracking (fancy-regex)", std::nullopt,
       [&](const std::string& p) { return tb_bench_count(1, p.data(), p.size(), text.data(), text.size()); }},
      {"Rust syntax (regex)", "rust",
       [&](const std::string& p) { return tb_bench_count(0, p.data(), p.size(), text.data(), text.size()); }},
      {"JavaScript (JavaScriptCore)", "javascript",
       [&](const std::string& p) { return jsc_bare(p, text); }},
      {"PCRE2 (JIT)", "php", [&](const std::string& p) { return pcre2_bare(p, text); }},
  };
  std::printf("text: %zu bytes\n", text.size());
  std::printf("%-28s %-20s %8s %10s %10s %7s\n", "engine", "pattern", "matches", "test_regex",
              "bare loop", "ratio");
  for (const Engine& e : engines) {
    if (std::string(e.name).find(only) == std::string::npos) continue;
    for (const Pattern& p : patterns) {
      std::string arg;
      const Best b = best_of_turns(
          [&]() -> int64_t {
            tb::TestOutcome r = tb::run_test_regex(p.pattern, std::move(arg), "", e.flavor);
            return r ? static_cast<int64_t>(r.value().size()) : -1;
          },
          [&] { arg = text; }, [&] { return e.bare(p.pattern); });
      std::printf("%-28s %-20s %8lld %8.2fms %8.2fms %7.2f%s\n", e.name, p.label,
                  static_cast<long long>(b.ours_count), b.ours, b.bare, b.ours / b.bare,
                  b.ours_count == b.bare_count ? "" : "  (match counts differ!)");
    }
  }
}
