// Run-time structures of one pg_regexec call (see are_dfa.cpp, are_exec.cpp,
// are_dissect.cpp).
#pragma once

#include <array>

#include "are_internal.h"

namespace are {

struct Exec;

// Colours of code points above the flat table, remembered per find-all:
// a subject usually repeats a few such characters, and each lookup otherwise
// bisects the interval list and runs the class tests.
struct HighColorCache {
  static constexpr std::size_t kSize = 512;
  std::array<chr, kSize> key{};  // 0 never lands here (it is in the flat table)
  std::array<std::int32_t, kSize> val{};
  void clear() { key.fill(0); }
  int get(const ColorMap& cm, chr c) {
    const std::size_t h = (c ^ (c >> 9)) & (kSize - 1);
    if (key[h] == c) return val[h];
    const int v = cm.color(c);
    key[h] = c;
    val[h] = v;
    return v;
  }
};

struct ExecCache {
  const Internals* g = nullptr;
  int small = -1;
  std::vector<std::unique_ptr<class Dfa>> node_dfa;
  std::vector<std::unique_ptr<class Dfa>> lacon_dfa;
  std::unique_ptr<class Dfa> search;
  HighColorCache high;
  // Per-execution work arrays, kept so that each execution of a find-all
  // reuses them instead of allocating its own.
  std::vector<regmatch_t> slots;
  std::vector<regoff_t> lacon_memo_pos;
  std::vector<char> lacon_memo_val;
  std::vector<char> lacon_bound;
  // Lists of candidate ends, one per level of the dissection in progress.
  std::vector<std::unique_ptr<std::vector<regoff_t>>> ends;
  std::size_t ends_used = 0;
};

// Borrows a list of candidate ends from the cache for one scope.
class EndsList {
 public:
  explicit EndsList(ExecCache& c) : c_(c) {
    if (c_.ends.size() <= c_.ends_used) c_.ends.push_back(std::make_unique<std::vector<regoff_t>>());
    list_ = c_.ends[c_.ends_used++].get();
  }
  ~EndsList() { --c_.ends_used; }
  EndsList(const EndsList&) = delete;
  EndsList& operator=(const EndsList&) = delete;
  std::vector<regoff_t>& get() { return *list_; }

 private:
  ExecCache& c_;
  std::vector<regoff_t>* list_;
};

// A lazily built DFA over one compact automaton. Each state is a set of NFA
// states plus the class of the colour consumed last; states and transitions
// are made on first use and kept in a cache of bounded size, which is emptied
// (all but the current state) when full.
class Dfa {
 public:
  Dfa(Exec& ex, const CNfa& nfa, int backno, int bmin, int bmax, bool small);
  // Serves a new execution: forgets everything that depends on the subject.
  void bind(Exec& ex) {
    ex_ = &ex;
    lb_pos_ = -1;
  }

  // End of the longest match from `start` ending at or before `stop`, or -1.
  regoff_t longest(regoff_t start, regoff_t stop, bool* hitstop);
  // End of the shortest match from `start` ending in [min, max], or -1;
  // `coldstart` receives the latest position at which no progress was made.
  regoff_t shortest(regoff_t start, regoff_t min, regoff_t max, regoff_t* coldstart, bool* hitstop);
  // Every end of a match from `start` at or before `stop`, ascending: what
  // longest(start, x) answers for any x up to `stop` is the last of these at
  // or before x, found by the same run. False (nothing collected) for the DFA
  // of a back-reference node, whose answers depend on the captures.
  bool all_ends(regoff_t start, regoff_t stop, std::vector<regoff_t>& ends);
  // Lookbehind: does a match of this (unanchored) automaton end exactly at pos?
  bool ends_at(regoff_t pos);

 private:
  static constexpr std::int32_t kUnknown = -1;
  static constexpr std::int32_t kDead = -2;
  static constexpr std::uint8_t kPost = 0x2, kNoProgress = 0x8;

  int start_state();
  int next(int s, int color, regoff_t pos);
  // Cached transitions without a call; misses go to next().
  int step(int s, int color, regoff_t pos) {
    const std::int32_t t = trans_[(static_cast<std::size_t>(s) << shift_) + static_cast<std::size_t>(color)];
    if (t >= 0) return t >> shift_;
    if (t == kDead) return -1;
    return next(s, color, pos);
  }
  // The state after the character before `start` (or the begin colour).
  int first_state(regoff_t start);
  int find_or_add(const std::uint64_t* bits, int pc, int keep, int* kept);
  int add_state(const std::uint64_t* bits, int pc, std::uint64_t h);
  void flush();
  std::uint64_t hash_of(const std::uint64_t* bits, int pc) const;
  bool backref_shortcut(regoff_t start, regoff_t min, regoff_t max, bool shortest, regoff_t* out);
  bool lacons_hold(int list, regoff_t pos);
  bool backref_bound() const;

  Exec* ex_;
  const CNfa& nfa_;
  int backno_, bmin_, bmax_;
  std::size_t words_;
  int ncol_;
  // Each state's row of transitions is 2^shift_ entries long, and a known
  // transition holds the row offset of its target (its index << shift_), so
  // that the step loops need no multiplication.
  int shift_ = 0;
  int run_score_ = 0;  // see SkipScore in are_dfa.cpp
  int capacity_;
  int used_ = 0;
  std::uint64_t generation_ = 0;
  std::vector<std::uint64_t> bits_;
  std::vector<int> pc_;
  std::vector<std::uint8_t> flags_;
  std::vector<std::int32_t> trans_;
  // Open-addressing index of the states by hash; -1 marks a free slot.
  std::vector<std::uint64_t> hash_;
  std::vector<std::int32_t> table_;
  std::size_t table_mask_ = 0;
  std::vector<std::uint64_t> work_;
  std::vector<std::uint64_t> keep_;
  int start_ = -1;  // the start state, while the cache holds it
  // Lookbehind memory: the run from the subject's start, continued.
  int lb_state_ = -1;
  regoff_t lb_pos_ = -1;
  std::uint64_t lb_gen_ = 0;
  bool lb_dead_ = false;
};

struct Exec {
  const Internals& g;
  const chr* s;
  regoff_t n;
  int eflags;
  int err = 0;
  ExecCache& cache;
  std::vector<regmatch_t>& slots;  // work slots: group count + 1, or fewer
  std::vector<regoff_t>& lacon_memo_pos;
  std::vector<char>& lacon_memo_val;
  std::vector<char>& lacon_bound;
  const std::int32_t* low;  // the colour map's flat table

  Exec(const Internals& guts, const chr* subject, regoff_t len, int flags, ExecCache& c)
      : g(guts), s(subject), n(len), eflags(flags), cache(c), slots(c.slots), lacon_memo_pos(c.lacon_memo_pos),
        lacon_memo_val(c.lacon_memo_val), lacon_bound(c.lacon_bound), low(guts.cmap.low.data()) {}

  int color_of(chr c) { return c <= MAX_SIMPLE ? low[c] : cache.high.get(g.cmap, c); }
  int color_at(regoff_t p) { return color_of(s[p]); }
  int begin_color() const { return (eflags & REG_NOTBOL) ? g.cmap.bos() : g.cmap.bol(); }
  int end_color() const { return (eflags & REG_NOTEOL) ? g.cmap.eos() : g.cmap.eol(); }
  Dfa& node(const Subre* t);
  Dfa& search_dfa();
  bool lacon_holds(int idx, regoff_t pos);
  bool same_text(regoff_t a, regoff_t b, regoff_t len) const;
};

int split_match(Exec& ex, const Subre* t, regoff_t begin, regoff_t end);
void clear_captures(Exec& ex, const Subre* t);

}  // namespace are
