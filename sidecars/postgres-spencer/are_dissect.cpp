// Dissection: once the stretch of a match is known, the subexpression tree
// divides it among its nodes so that every capturing group gets its
// positions. Each node splits its stretch with the DFAs of its children,
// trying the preferred division first (longest or shortest left part) and the
// next one when a child cannot match its share; back-references are checked
// here by comparing the texts.
#include <vector>

#include "are_exec.h"

namespace are {

namespace {

// Recursive division of a known match: split_match enters dissect, which picks a splitter by the
// node's operator, and the splitter calls dissect again on the shares it hands to its children. A
// child is only dissected once its DFA has accepted the share, so a leaf needs no further check.
// Captures are written to ex.slots on the way back up, and a back-reference reads them from there,
// which is why parts are dissected left to right. REG_NOMATCH means "try another division"; other
// non-zero codes end the whole run, and ex.err is consulted after DFA calls to tell a failure from
// a plain mismatch.
int dissect(Exec& ex, const Subre* t, regoff_t begin, regoff_t end);

// Finds a mid such that left matches begin..mid and right matches mid..end. DFA acceptance alone
// does not settle it, because a back-reference inside either part can still reject the share, so
// the search goes on until both dissections succeed.
int split_concat(Exec& ex, const Subre* t, regoff_t begin, regoff_t end) {
  const Subre* left = t->kids[0];
  const Subre* right = t->kids[1];
  Dfa& ld = ex.node(left);
  Dfa& rd = ex.node(right);
  const bool shortest = (left->flags & SF_SHORTER) != 0;
  if (!shortest) {
    // The left part's candidate ends, longest first, from one run.
    EndsList list(ex.cache);
    // When all_ends returns false the list is not used, and the stepwise loop below looks for the
    // same midpoints one DFA run at a time.
    if (ld.all_ends(begin, end, list.get())) {
      if (ex.err) return ex.err;
      const std::vector<regoff_t>& mids = list.get();
      for (std::size_t i = mids.size(); i-- > 0;) {
        const regoff_t mid = mids[i];
        // The right part has to reach end exactly; stopping earlier would leave text that no node
        // owns.
        if (rd.longest(mid, end, nullptr) == end) {
          if (ex.err) return ex.err;
          int er = dissect(ex, left, begin, mid);
          if (er == REG_OKAY) {
            er = dissect(ex, right, mid, end);
            if (er == REG_OKAY) return REG_OKAY;
          }
          if (er != REG_NOMATCH) return er;
          // Groups set by the left part belong to the rejected midpoint; left in place, a later
          // back-reference could compare against them.
          clear_captures(ex, left);
        }
        if (ex.err) return ex.err;
      }
      return REG_NOMATCH;
    }
  }
  // For a stretch 0..5 with a greedy left part that first ends at 3, a rejected 3 makes the next
  // call search up to 2. With a shortest-first left part, a rejected 3 makes it search for an end
  // at 4 or later.
  regoff_t mid = shortest ? ld.shortest(begin, begin, end, nullptr, nullptr) : ld.longest(begin, end, nullptr);
  if (ex.err) return ex.err;
  for (;;) {
    if (mid < 0) return REG_NOMATCH;
    if (rd.longest(mid, end, nullptr) == end) {
      if (ex.err) return ex.err;
      int er = dissect(ex, left, begin, mid);
      if (er == REG_OKAY) {
        er = dissect(ex, right, mid, end);
        if (er == REG_OKAY) return REG_OKAY;
      }
      if (er != REG_NOMATCH) return er;
      clear_captures(ex, left);
    }
    if (ex.err) return ex.err;
    if (shortest) {
      if (mid == end) return REG_NOMATCH;
      mid = ld.shortest(begin, mid + 1, end, nullptr, nullptr);
    } else {
      if (mid == begin) return REG_NOMATCH;
      mid = ld.longest(begin, mid - 1, nullptr);
    }
    if (ex.err) return ex.err;
  }
}

// Branches are tried in pattern order and the first one that both spans the whole stretch and
// dissects wins. A branch rejected by a back-reference gives way to the next.
int split_alt(Exec& ex, const Subre* t, regoff_t begin, regoff_t end) {
  for (const Subre* k : t->kids) {
    Dfa& d = ex.node(k);
    const regoff_t e = d.longest(begin, end, nullptr);
    if (ex.err) return ex.err;
    if (e == end) {
      const int er = dissect(ex, k, begin, end);
      if (er != REG_NOMATCH) return er;
    }
  }
  return REG_NOMATCH;
}

// A group that has not captured anything cannot be referenced, so its slot of -1 gives no match.
// Otherwise the stretch must be a whole number of copies of the captured text, within min and max:
// a group of length 2 and a stretch of 6 need 3 copies, while a stretch of 5 fails at once.
int split_backref(Exec& ex, const Subre* t, regoff_t begin, regoff_t end) {
  const std::size_t k = static_cast<std::size_t>(t->backno);
  if (k >= ex.slots.size() || ex.slots[k].rm_so < 0) return REG_NOMATCH;
  const regoff_t so = ex.slots[k].rm_so;
  const regoff_t len = ex.slots[k].rm_eo - so;
  // Copies of an empty text are empty whatever their number, so only an empty stretch fits; this
  // also keeps the division by len below from dividing by zero.
  if (len == 0) return (begin == end && t->min <= t->max) ? REG_OKAY : REG_NOMATCH;
  if (begin == end) return t->min == 0 ? REG_OKAY : REG_NOMATCH;
  const regoff_t span = end - begin;
  if (span % len != 0) return REG_NOMATCH;
  const regoff_t copies = span / len;
  if (copies < t->min || (t->max != DUPINF && copies > t->max)) return REG_NOMATCH;
  for (regoff_t p = begin; p < end; p += len)
    if (!ex.same_text(so, p, len)) return REG_NOMATCH;
  return REG_OKAY;
}

// Backtracking without recursion over the iterations: ends[k] is where iteration k stops and
// ends[0] is begin. Each iteration first takes as much as it can up to limit; when the row cannot
// reach end, the last iteration that can still be shortened is, and those after it are redone.
// Iterations 1 to verified have already been dissected with their present ends.
int split_iter_greedy(Exec& ex, const Subre* t, regoff_t begin, regoff_t end) {
  const Subre* kid = t->kids[0];
  Dfa& d = ex.node(kid);
  const regoff_t least = t->min < 1 ? 1 : t->min;
  // Each non-empty iteration uses at least one character, so the length of the stretch bounds
  // their number. A larger minimum raises the bound again, as the surplus iterations may be empty.
  regoff_t most = end - begin;
  if (t->max != DUPINF && most > t->max) most = t->max;
  if (most < least) most = least;
  std::vector<regoff_t> ends(static_cast<std::size_t>(most) + 1);
  ends[0] = begin;
  regoff_t k = 1, verified = 0, limit = end;
  while (k > 0) {
    ends[static_cast<std::size_t>(k)] = d.longest(ends[static_cast<std::size_t>(k - 1)], limit, nullptr);
    if (ex.err) return ex.err;
    bool backtrack = false;
    if (ends[static_cast<std::size_t>(k)] < 0) {
      --k;
      backtrack = true;
    } else {
      // A new end for iteration k voids any earlier dissection of it and of those after it.
      if (verified >= k) verified = k - 1;
      const regoff_t ek = ends[static_cast<std::size_t>(k)];
      // An iteration that stops short of end is followed by another, unless the count is used up.
      // In that case the previous one is shortened, since this one already took its longest match.
      // An empty iteration is kept only if the minimum needs it: with least 3, k 1 and 2
      // characters left it stays, with 3 left it is refused.
      if (ek != end) {
        if (k >= most) {
          --k;
          backtrack = true;
        } else if (ek == ends[static_cast<std::size_t>(k - 1)] &&
                   (k >= least || (least - k) < (end - ek))) {
          backtrack = true;
        } else {
          ++k;
          limit = end;
          continue;
        }
      } else {
        if (k < least) {
          backtrack = true;
        } else {
          regoff_t i = verified + 1;
          int er = REG_OKAY;
          for (; i <= k; ++i) {
            // Each iteration starts with its groups unset, so what remains after success comes
            // from the last iteration and not from a mixture.
            clear_captures(ex, kid);
            er = dissect(ex, kid, ends[static_cast<std::size_t>(i - 1)], ends[static_cast<std::size_t>(i)]);
            if (er != REG_OKAY) break;
            verified = i;
          }
          if (er == REG_OKAY) return REG_OKAY;
          if (er != REG_NOMATCH) return er;
          // Iteration i failed its dissection, so backtracking begins there; changing a later one
          // could not help it.
          k = i;
          backtrack = true;
        }
      }
    }
    if (!backtrack) continue;
    bool resumed = false;
    // Walks back to an iteration that can give up a character. Shortening it to nothing is allowed
    // only when the minimum calls for empty iterations.
    while (k > 0) {
      const regoff_t ek = ends[static_cast<std::size_t>(k)];
      const regoff_t prev = ends[static_cast<std::size_t>(k - 1)];
      if (ek > prev) {
        limit = ek - 1;
        if (limit > prev || (k < least && (least - k) >= (end - prev))) {
          resumed = true;
          break;
        }
      }
      --k;
    }
    if (!resumed) break;
  }
  // Zero iterations fit an empty stretch; this comes last, after a real iteration matching the
  // empty text has been tried.
  if (t->min == 0 && begin == end) return REG_OKAY;
  return REG_NOMATCH;
}

// The mirror image of split_iter_greedy: limit is now the earliest end allowed for iteration k,
// and backtracking lengthens iterations instead of shortening them. An empty stretch with a zero
// minimum succeeds at once, without an iteration and without setting groups.
int split_iter_shortest(Exec& ex, const Subre* t, regoff_t begin, regoff_t end) {
  const Subre* kid = t->kids[0];
  Dfa& d = ex.node(kid);
  regoff_t least = t->min;
  if (least <= 0) {
    if (begin == end) return REG_OKAY;
    least = 1;
  }
  regoff_t most = end - begin;
  if (t->max != DUPINF && most > t->max) most = t->max;
  if (most < least) most = least;
  std::vector<regoff_t> ends(static_cast<std::size_t>(most) + 1);
  ends[0] = begin;
  regoff_t k = 1, verified = 0, limit = begin;
  while (k > 0) {
    const regoff_t prev = ends[static_cast<std::size_t>(k - 1)];
    // Moves the earliest end one past the start to rule out an empty iteration, unless the minimum
    // can only be met with empty ones. The last permitted iteration must run to end, as nothing
    // can follow it.
    if (limit == prev && limit != end && (k >= least || (least - k) < (end - limit))) ++limit;
    if (k >= most) limit = end;
    ends[static_cast<std::size_t>(k)] = d.shortest(prev, limit, end, nullptr, nullptr);
    if (ex.err) return ex.err;
    bool backtrack = false;
    if (ends[static_cast<std::size_t>(k)] < 0) {
      --k;
      backtrack = true;
    } else {
      if (verified >= k) verified = k - 1;
      const regoff_t ek = ends[static_cast<std::size_t>(k)];
      if (ek != end) {
        if (k >= most) {
          --k;
          backtrack = true;
        } else {
          ++k;
          limit = ends[static_cast<std::size_t>(k - 1)];
          continue;
        }
      } else {
        if (k < least) {
          backtrack = true;
        } else {
          regoff_t i = verified + 1;
          int er = REG_OKAY;
          for (; i <= k; ++i) {
            clear_captures(ex, kid);
            er = dissect(ex, kid, ends[static_cast<std::size_t>(i - 1)], ends[static_cast<std::size_t>(i)]);
            if (er != REG_OKAY) break;
            verified = i;
          }
          if (er == REG_OKAY) return REG_OKAY;
          if (er != REG_NOMATCH) return er;
          k = i;
          backtrack = true;
        }
      }
    }
    if (!backtrack) continue;
    bool resumed = false;
    while (k > 0) {
      // An iteration already at end cannot grow, so it is dropped and the one before it is
      // lengthened by at least one character.
      if (ends[static_cast<std::size_t>(k)] < end) {
        limit = ends[static_cast<std::size_t>(k)] + 1;
        resumed = true;
        break;
      }
      --k;
    }
    if (!resumed) break;
  }
  return REG_NOMATCH;
}

int dissect(Exec& ex, const Subre* t, regoff_t begin, regoff_t end) {
  if (stack_too_deep()) return REG_ETOOBIG;
  int r;
  switch (t->op) {
    case '=': r = REG_OKAY; break;
    case '(': r = dissect(ex, t->kids[0], begin, end); break;
    case 'b': r = split_backref(ex, t, begin, end); break;
    case '|': r = split_alt(ex, t, begin, end); break;
    case '.': r = split_concat(ex, t, begin, end); break;
    case '*':
      r = (t->kids[0]->flags & SF_SHORTER) ? split_iter_shortest(ex, t, begin, end)
                                            : split_iter_greedy(ex, t, begin, end);
      break;
    default: r = REG_ASSERT; break;
  }
  // Written only after the node's contents have succeeded. Groups beyond the slots the run keeps
  // are skipped, and slot 0 is filled by the search itself.
  if (r == REG_OKAY && t->capno > 0 && static_cast<std::size_t>(t->capno) < ex.slots.size())
    ex.slots[static_cast<std::size_t>(t->capno)] = regmatch_t{begin, end};
  return r;
}

}  // namespace

// The caller must already know from t's DFA that begin..end matches: a plain leaf is accepted here
// without looking at the text.
int split_match(Exec& ex, const Subre* t, regoff_t begin, regoff_t end) { return dissect(ex, t, begin, end); }

// Unsets the groups of the whole subtree, nested ones included; split_backref treats the resulting
// -1 as "not captured".
void clear_captures(Exec& ex, const Subre* t) {
  if (t->capno > 0 && static_cast<std::size_t>(t->capno) < ex.slots.size())
    ex.slots[static_cast<std::size_t>(t->capno)] = regmatch_t{-1, -1};
  for (const Subre* k : t->kids) clear_captures(ex, k);
}

}  // namespace are
