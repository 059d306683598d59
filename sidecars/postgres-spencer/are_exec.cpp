// pg_regexec: finds the leftmost match from a search start. The search
// automaton (unanchored start) finds where the earliest match ends and the
// latest point before it at which no match was under way; the top node's
// automaton then pins the match down from each candidate begin, preferring
// the longest or the shortest match as the pattern's top node prefers. With
// back-references every candidate is verified by the dissection, since the
// automata only see each reference as a copy of its group's pattern.
#include <algorithm>
#include <cstring>
#include <new>

#include "are_exec.h"

namespace are {

// Runs a compiled pattern over a subject: execute checks the arguments, prepares the cache and a
// fresh Exec, and hands over to one of two searches, with or without back-references. Automata are
// built on first use and kept in the cache, which can outlive the Exec, so a kept one is bound to
// the current Exec before it runs. Results gather in ex.slots and are copied to pmatch only on
// success. Failures inside an automaton surface through ex.err, which the searches check after
// their DFA calls.
Dfa& Exec::node(const Subre* t) {
  std::unique_ptr<Dfa>& d = cache.node_dfa[static_cast<std::size_t>(t->id)];
  if (!d) {
    // Only a back-reference node passes on its group number; the others pass -1.
    const bool br = t->op == 'b';
    d = std::make_unique<Dfa>(*this, t->cnfa, br ? t->backno : -1, t->min, t->max, (eflags & REG_SMALL) != 0);
  } else {
    d->bind(*this);
  }
  return *d;
}

Dfa& Exec::search_dfa() {
  if (!cache.search) {
    cache.search = std::make_unique<Dfa>(*this, g.search, -1, 1, 1, (eflags & REG_SMALL) != 0);
  } else {
    cache.search->bind(*this);
  }
  return *cache.search;
}

// Only b is checked against the end of the subject, since a is the start of text a group has
// already captured. memcmp counts bytes, hence the factor sizeof(chr).
bool Exec::same_text(regoff_t a, regoff_t b, regoff_t len) const {
  if (b + len > n) return false;
  if (g.icase) return compare_ignoring_case(s + a, s + b, static_cast<std::size_t>(len));
  return std::memcmp(s + a, s + b, static_cast<std::size_t>(len) * sizeof(chr)) == 0;
}

// Tells whether a lookaround constraint holds at pos. Lookahead asks for any match starting there,
// lookbehind for one ending there, and the negative kinds invert the answer: a negative lookahead
// whose automaton finds nothing holds. The latest answer per constraint is remembered with its
// position.
bool Exec::lacon_holds(int idx, regoff_t pos) {
  const std::size_t k = static_cast<std::size_t>(idx);
  if (lacon_memo_pos[k] == pos) return lacon_memo_val[k] != 0;
  if (stack_too_deep()) {
    // Keeps the first error if there is one. The false returned here is not an answer but a way
    // out, and it is not remembered.
    if (!err) err = REG_ETOOBIG;
    return false;
  }
  const LaconEntry& e = g.lacons[k];
  std::unique_ptr<Dfa>& d = cache.lacon_dfa[k];
  if (!d) {
    // A constraint's automaton left from an earlier run is bound once per run, which lacon_bound
    // records.
    d = std::make_unique<Dfa>(*this, e.cnfa, -1, 1, 1, (eflags & REG_SMALL) != 0);
  } else if (lacon_bound[k] == 0) {
    d->bind(*this);
  }
  lacon_bound[k] = 1;
  bool matched;
  if (e.kind == LACON_POS_AHEAD || e.kind == LACON_NEG_AHEAD) {
    matched = d->shortest(pos, pos, n, nullptr, nullptr) >= 0;
  } else {
    matched = d->ends_at(pos);
  }
  const bool positive = e.kind == LACON_POS_AHEAD || e.kind == LACON_POS_BEHIND;
  const bool holds = matched == positive;
  lacon_memo_pos[k] = pos;
  lacon_memo_val[k] = holds ? 1 : 0;
  return holds;
}

namespace {

// Without back-references the automata decide the match by themselves, so the first begin that
// works is final, and dissection is needed only to fill groups.
int search_plain(Exec& ex, regoff_t from, rm_detail_t* details, bool want_slots) {
  const Internals& g = ex.g;
  Dfa& search = ex.search_dfa();
  regoff_t open = 0;
  bool hit = false;
  const regoff_t close = search.shortest(from, from, ex.n, &open, &hit);
  if (ex.err) return ex.err;
  if (close < 0) return REG_NOMATCH;
  if (details != nullptr) {
    details->rm_extend.rm_so = open;
    details->rm_extend.rm_eo = ex.n;
  }
  if (open < from) open = from;
  Dfa& top = ex.node(g.top);
  const bool shortest = (g.top->flags & SF_SHORTER) != 0;
  regoff_t begin = -1, end = -1;
  // Begins are tried in rising order, which makes the result leftmost. close itself is included
  // because an empty match may begin there.
  for (regoff_t b = open; b <= close; ++b) {
    const regoff_t e = shortest ? top.shortest(b, b, ex.n, nullptr, nullptr) : top.longest(b, ex.n, nullptr);
    if (ex.err) return ex.err;
    if (e >= 0) {
      begin = b;
      end = e;
      break;
    }
  }
  // The search automaton has already seen a match ending at close, so finding no begin means that
  // the two automata disagree.
  if (begin < 0) return REG_ASSERT;
  ex.slots[0].rm_so = begin;
  ex.slots[0].rm_eo = end;
  if (!want_slots || ex.slots.size() <= 1) return REG_OKAY;
  return split_match(ex, g.top, begin, end);
}

// Here an automaton's match is only a candidate. For each close the search reports, every begin
// from open to close is tried with its possible ends in order of preference, and the first that
// dissects wins. If none does, the search resumes one position after close.
int search_with_backrefs(Exec& ex, regoff_t from, rm_detail_t* details) {
  const Internals& g = ex.g;
  Dfa& search = ex.search_dfa();
  Dfa& top = ex.node(g.top);
  const bool shortest = (g.top->flags & SF_SHORTER) != 0;
  regoff_t close = from;
  for (;;) {
    regoff_t open = 0;
    const regoff_t next_close = search.shortest(close, close, ex.n, &open, nullptr);
    if (ex.err) return ex.err;
    if (next_close < 0) return REG_NOMATCH;
    close = next_close;
    if (open < from) open = from;
    if (details != nullptr) {
      details->rm_extend.rm_so = open;
      details->rm_extend.rm_eo = ex.n;
    }
    for (regoff_t b = open; b <= close; ++b) {
      // Greedy: the candidate ends, longest first, come from one run.
      EndsList list(ex.cache);
      if (!shortest && top.all_ends(b, ex.n, list.get())) {
        if (ex.err) return ex.err;
        const std::vector<regoff_t>& ends = list.get();
        for (std::size_t i = ends.size(); i-- > 0;) {
          const regoff_t e = ends[i];
          // Groups set by a rejected candidate must not be visible to the back-references of the
          // next.
          for (std::size_t k = 1; k < ex.slots.size(); ++k) ex.slots[k] = regmatch_t{-1, -1};
          const int r = split_match(ex, g.top, b, e);
          if (r == REG_OKAY) {
            ex.slots[0].rm_so = b;
            ex.slots[0].rm_eo = e;
            return REG_OKAY;
          }
          if (r != REG_NOMATCH) return r;
          if (e == b) break;
        }
        continue;
      }
      // Used for shortest-first patterns, or when all_ends declines. After a rejected end at 7,
      // the greedy case asks again up to 6 and the shortest-first case from 8 on.
      regoff_t lo = b, hi = ex.n;
      for (;;) {
        const regoff_t e = shortest ? top.shortest(b, lo, ex.n, nullptr, nullptr) : top.longest(b, hi, nullptr);
        if (ex.err) return ex.err;
        if (e < 0) break;
        for (std::size_t i = 1; i < ex.slots.size(); ++i) ex.slots[i] = regmatch_t{-1, -1};
        const int r = split_match(ex, g.top, b, e);
        if (r == REG_OKAY) {
          ex.slots[0].rm_so = b;
          ex.slots[0].rm_eo = e;
          return REG_OKAY;
        }
        if (r != REG_NOMATCH) return r;
        if (shortest) {
          if (e >= ex.n) break;
          lo = e + 1;
        } else {
          if (e == b) break;
          hi = e - 1;
        }
      }
    }
    ++close;
    if (close > ex.n) return REG_NOMATCH;
  }
}

}  // namespace

namespace {

// Leaves pmatch untouched unless the result is REG_OKAY; on success it writes nmatch entries, so
// the array must have room for them.
int execute(regex_t* re, const chr* subject, std::size_t len, std::size_t search_start, rm_detail_t* details,
            std::size_t nmatch, regmatch_t pmatch[], int flags, ExecCache& cache) {
  if (re == nullptr || (subject == nullptr && len > 0) || re->re_magic != REMAGIC || re->re_guts == nullptr)
    return REG_INVARG;
  if (re->re_csize != static_cast<int>(sizeof(chr))) return REG_MIXED;
  // A start equal to len is valid, as an empty match can still be found at the very end.
  if (search_start > len) return REG_NOMATCH;
  pg_set_regex_collation(re->re_collation);
  const Internals& g = *re->re_guts;
  if ((g.cflags & REG_EXPECT) && details == nullptr) return REG_INVARG;
  // A cache serves one compiled pattern and one cache size.
  const int small = (flags & REG_SMALL) ? 1 : 0;
  // The pattern is recognised by the address of its guts. On a change everything built for the
  // former pattern is dropped; otherwise the automata are reused.
  if (cache.g != &g || cache.small != small) {
    cache.g = &g;
    cache.small = small;
    cache.node_dfa.clear();
    cache.lacon_dfa.clear();
    cache.search.reset();
    cache.high.clear();
  }
  cache.ends_used = 0;
  if (g.info & REG_UIMPOSSIBLE) return REG_NOMATCH;
  stack_set_base();

  static const chr kEmpty[1] = {0};
  Exec ex(g, subject != nullptr ? subject : kEmpty, static_cast<regoff_t>(len), flags, cache);
  const bool backrefs = (g.info & REG_UBACKREF) != 0;
  std::size_t use = (g.cflags & REG_NOSUB) ? 0 : nmatch;
  // Back-references need all groups during the search, whatever the caller asked for: with 3
  // groups and nmatch 1, such a pattern gets 4 slots and a plain one gets 1. Slot 0 is needed in
  // any case, because the searches write to it.
  if (backrefs) {
    use = g.nsub + 1;
  } else {
    use = std::min(use, g.nsub + 1);
  }
  if (use == 0) use = 1;
  ex.slots.assign(use, regmatch_t{-1, -1});
  // Node ids index this vector directly. With an unchanged pattern the resize keeps the automata
  // already there.
  cache.node_dfa.resize(static_cast<std::size_t>(g.ntree) + 1);
  cache.lacon_dfa.resize(g.lacons.size());
  // Remembered answers refer to positions in this subject, so they start afresh on each run; -1
  // matches no position.
  ex.lacon_bound.assign(g.lacons.size(), 0);
  ex.lacon_memo_pos.assign(g.lacons.size(), -1);
  ex.lacon_memo_val.assign(g.lacons.size(), 0);

  const int r = backrefs ? search_with_backrefs(ex, static_cast<regoff_t>(search_start), details)
                         : search_plain(ex, static_cast<regoff_t>(search_start), details,
                                        nmatch > 1 && !(g.cflags & REG_NOSUB));
  if (r != REG_OKAY) return r;
  for (std::size_t i = 0; i < nmatch; ++i) {
    // Groups the pattern lacks, or that REG_NOSUB suppresses, are reported as -1; the overall
    // match is still given.
    if (i < ex.slots.size() && (i == 0 || !(g.cflags & REG_NOSUB))) {
      pmatch[i] = ex.slots[i];
    } else {
      pmatch[i] = regmatch_t{-1, -1};
    }
  }
  return REG_OKAY;
}

}  // namespace

// Ignores the collation, so the call in execute has no effect on matching.
void pg_set_regex_collation(unsigned) {}

// Returns null when memory runs out. The caller owns the cache and releases it with
// pg_regexec_cache_free, which accepts null.
ExecCache* pg_regexec_cache_new() { return new (std::nothrow) ExecCache; }
void pg_regexec_cache_free(ExecCache* cache) { delete cache; }

int pg_regexec(regex_t* re, const chr* subject, std::size_t len, std::size_t search_start, rm_detail_t* details,
               std::size_t nmatch, regmatch_t pmatch[], int flags) {
  // The cache lasts for this call only, so its automata are built anew each time; repeated
  // searches with one pattern gain from pg_regexec_cached.
  ExecCache cache;
  return pg_regexec_cached(re, subject, len, search_start, details, nmatch, pmatch, flags, &cache);
}

// The cache must not be null. Running out of memory anywhere below becomes REG_ESPACE instead of
// an exception reaching the caller.
int pg_regexec_cached(regex_t* re, const chr* subject, std::size_t len, std::size_t search_start,
                      rm_detail_t* details, std::size_t nmatch, regmatch_t pmatch[], int flags, ExecCache* cache) {
  try {
    return execute(re, subject, len, search_start, details, nmatch, pmatch, flags, *cache);
  } catch (const std::bad_alloc&) {
    return REG_ESPACE;
  }
}
}  // namespace are
