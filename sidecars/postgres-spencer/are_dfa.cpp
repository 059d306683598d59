// The lazy DFA: states are sets of NFA states (with the class of the previous
// colour, which the automata's closures may test), made the first time a
// search reaches them, with transitions cached per colour. The cache holds a
// bounded number of states; when it is full it is emptied but for the state
// in use, so memory stays bounded whatever the subject. Transitions that
// needed a lookaround constraint depend on the position and are not cached.
#include <algorithm>

#include "are_exec.h"

namespace are {

namespace {

constexpr std::size_t kDfaBudget = 64u << 20;

// Whether taking the runs of a self-looping state at once pays. A run that
// ends after a few characters costs mispredicted branches, so a short run
// (words and the gaps between them alternating) turns the check off for the
// next sixty-four characters, which then go step by step without it.
inline bool runs_on(int& score) {
  if (score >= 0) return true;
  ++score;
  return false;
}
inline void score_run(int& score, regoff_t len) {
  score = len >= 4 ? std::min(score + 1, 32) : std::min(score, 0) - 64;
}

// The first position from q on whose character leads the state at `row` to
// some other state (or to a transition not yet known), or `limit`. The state
// stays the same throughout, so the loads do not wait on each other.
inline regoff_t self_loop_end(const chr* subj, const std::int32_t* low, const std::int32_t* trans, std::size_t row,
                              regoff_t q, regoff_t limit) {
  const std::int32_t self = static_cast<std::int32_t>(row);
  while (q < limit) {
    const chr c = subj[q];
    if (c > MAX_SIMPLE || trans[row + static_cast<std::size_t>(low[c])] != self) break;
    ++q;
  }
  return q;
}

inline bool bit(const std::vector<std::uint64_t>& b, int c) {
  return (b[static_cast<std::size_t>(c) >> 6] >> (c & 63)) & 1;
}

}  // namespace

Dfa::Dfa(Exec& ex, const CNfa& nfa, int backno, int bmin, int bmax, bool small)
    : ex_(&ex), nfa_(nfa), backno_(backno), bmin_(bmin), bmax_(bmax) {
  words_ = (static_cast<std::size_t>(nfa.nstates) + 63) / 64;
  if (words_ == 0) words_ = 1;
  ncol_ = nfa.ncolors;
  while ((1 << shift_) < ncol_) ++shift_;
  std::size_t cap = small ? 7 : std::max<std::size_t>(2 * static_cast<std::size_t>(nfa.nstates), 16);
  const std::size_t per = words_ * 8 + (std::size_t{1} << shift_) * 4 + 48;
  cap = std::min(cap, std::max<std::size_t>(kDfaBudget / per, 4));
  capacity_ = static_cast<int>(cap);
  work_.assign(words_, 0);
  keep_.assign(words_, 0);
  std::size_t slots = 8;
  while (slots < cap * 2) slots <<= 1;
  table_.assign(slots, -1);
  table_mask_ = slots - 1;
}

std::uint64_t Dfa::hash_of(const std::uint64_t* bits, int pc) const {
  std::uint64_t h = static_cast<std::uint64_t>(pc) * 0x9E3779B97F4A7C15ull;
  for (std::size_t w = 0; w < words_; ++w) h = (h ^ bits[w]) * 0x100000001B3ull + (h >> 31);
  return h ^ (h >> 29);
}

void Dfa::flush() {
  used_ = 0;
  ++generation_;
  start_ = -1;
  bits_.clear();
  pc_.clear();
  flags_.clear();
  trans_.clear();
  hash_.clear();
  std::fill(table_.begin(), table_.end(), -1);
}

int Dfa::add_state(const std::uint64_t* bits, int pc, std::uint64_t h) {
  const int s = used_++;
  bits_.insert(bits_.end(), bits, bits + words_);
  pc_.push_back(pc);
  hash_.push_back(h);
  std::uint8_t f = kNoProgress;
  bool any = false;
  for (std::size_t w = 0; w < words_; ++w) {
    std::uint64_t x = bits[w];
    while (x) {
      const int q = static_cast<int>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(x)));
      x &= x - 1;
      any = true;
      if (q == nfa_.post) f |= kPost;
      if (!nfa_.noprogress[static_cast<std::size_t>(q)]) f &= static_cast<std::uint8_t>(~kNoProgress);
    }
  }
  if (!any) f &= static_cast<std::uint8_t>(~kNoProgress);
  if (f & kPost) f &= static_cast<std::uint8_t>(~kNoProgress);
  flags_.push_back(f);
  trans_.insert(trans_.end(), std::size_t{1} << shift_, kUnknown);
  std::size_t i = static_cast<std::size_t>(h) & table_mask_;
  while (table_[i] >= 0) i = (i + 1) & table_mask_;
  table_[i] = s;
  return s;
}

int Dfa::find_or_add(const std::uint64_t* bits, int pc, int keep, int* kept) {
  const std::uint64_t h = hash_of(bits, pc);
  for (std::size_t i = static_cast<std::size_t>(h) & table_mask_;; i = (i + 1) & table_mask_) {
    const int s = table_[i];
    if (s < 0) break;
    const std::size_t su = static_cast<std::size_t>(s);
    if (hash_[su] == h && pc_[su] == pc && std::equal(bits, bits + words_, bits_.data() + su * words_)) return s;
  }
  if (used_ < capacity_) return add_state(bits, pc, h);
  // Empty the cache, keeping the state in use.
  int keep_pc = 0;
  if (keep >= 0) {
    std::copy(bits_.data() + static_cast<std::size_t>(keep) * words_,
              bits_.data() + static_cast<std::size_t>(keep + 1) * words_, keep_.begin());
    keep_pc = pc_[static_cast<std::size_t>(keep)];
  }
  flush();
  if (keep >= 0) *kept = add_state(keep_.data(), keep_pc, hash_of(keep_.data(), keep_pc));
  if (keep >= 0 && keep_pc == pc && std::equal(bits, bits + words_, keep_.begin())) return *kept;
  return add_state(bits, pc, h);
}

int Dfa::start_state() {
  if (start_ >= 0) return start_;
  std::fill(keep_.begin(), keep_.end(), 0);
  keep_[static_cast<std::size_t>(nfa_.pre) >> 6] |= 1ull << (nfa_.pre & 63);
  int dummy = -1;
  const int s = find_or_add(keep_.data(), 0, -1, &dummy);
  start_ = s;
  return s;
}

int Dfa::first_state(regoff_t start) {
  const int s = start_state();
  return step(s, start == 0 ? ex_->begin_color() : ex_->color_at(start - 1), start);
}

bool Dfa::lacons_hold(int list, regoff_t pos) {
  for (int k : nfa_.lacon_lists[static_cast<std::size_t>(list)])
    if (!ex_->lacon_holds(k, pos)) return false;
  return true;
}

int Dfa::next(int s, int color, regoff_t pos) {
  const std::size_t slot = (static_cast<std::size_t>(s) << shift_) + static_cast<std::size_t>(color);
  const std::int32_t known = trans_[slot];
  if (known != kUnknown) return known == kDead ? -1 : known >> shift_;
  std::fill(work_.begin(), work_.end(), 0);
  bool evaluated = false;
  bool any = false;
  const int rep = nfa_.class_rep[static_cast<std::size_t>(pc_[static_cast<std::size_t>(s)])];
  const std::uint64_t gen = generation_;
  // The current set is read word by word from the cache: nothing below adds
  // states to this DFA before the loop ends (lookarounds run other DFAs).
  for (std::size_t w = 0; w < words_; ++w) {
    std::uint64_t x = bits_[static_cast<std::size_t>(s) * words_ + w];
    while (x) {
      const int q = static_cast<int>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(x)));
      x &= x - 1;
      for (std::uint32_t i = nfa_.clo_start[static_cast<std::size_t>(q)]; i < nfa_.clo_start[static_cast<std::size_t>(q) + 1]; ++i) {
        const Cond& e = nfa_.clo[i];
        if (e.pset >= 0 && !bit(nfa_.csets[static_cast<std::size_t>(e.pset)], rep)) continue;
        if (e.nset >= 0 && !bit(nfa_.csets[static_cast<std::size_t>(e.nset)], color)) continue;
        if (e.lacons >= 0) {
          evaluated = true;
          if (!lacons_hold(e.lacons, pos)) continue;
          if (ex_->err) return -1;
        }
        const std::uint32_t a0 = nfa_.arc_start[static_cast<std::size_t>(e.target)];
        const std::uint32_t a1 = nfa_.arc_start[static_cast<std::size_t>(e.target) + 1];
        for (std::uint32_t a = a0; a < a1; ++a) {
          const CArc& arc = nfa_.arcs[a];
          if (arc.co == color || (arc.co == RAINBOW && color < nfa_.nordinary)) {
            work_[static_cast<std::size_t>(arc.to) >> 6] |= 1ull << (arc.to & 63);
            any = true;
          } else if (arc.co > color) {
            break;
          }
        }
      }
    }
  }
  if (!any) {
    if (!evaluated && gen == generation_) trans_[slot] = kDead;
    return -1;
  }
  int kept = -1;
  const bool same_gen = gen == generation_;
  const int idx = find_or_add(work_.data(), nfa_.prevclass[static_cast<std::size_t>(color)], same_gen ? s : -1, &kept);
  if (!evaluated && gen == generation_) {
    // Still the same cache: record the transition.
    trans_[slot] = idx << shift_;
  } else if (!evaluated && same_gen && kept >= 0) {
    // The cache was emptied to make room: the current state lives on as `kept`.
    trans_[(static_cast<std::size_t>(kept) << shift_) + static_cast<std::size_t>(color)] = idx << shift_;
  }
  return idx;
}

bool Dfa::backref_shortcut(regoff_t start, regoff_t min, regoff_t max, bool shortest, regoff_t* out) {
  const regmatch_t& m = ex_->slots[static_cast<std::size_t>(backno_)];
  const regoff_t len = m.rm_eo - m.rm_so;
  if (len == 0) {
    *out = (min == start && bmin_ <= bmax_) ? start : -1;
    return true;
  }
  regoff_t least = min <= start ? 0 : (min - start - 1) / len + 1;
  regoff_t most = (max - start) / len;
  if (least < bmin_) least = bmin_;
  if (bmax_ != DUPINF && most > bmax_) most = bmax_;
  if (most < least) {
    *out = -1;
    return true;
  }
  if (shortest && least == 0) {
    *out = start;
    return true;
  }
  regoff_t p = start;
  regoff_t count = 0;
  while (count < most) {
    if (!ex_->same_text(m.rm_so, p, len)) break;
    p += len;
    ++count;
    if (shortest && count >= least) break;
  }
  *out = count >= least ? p : -1;
  return true;
}

bool Dfa::backref_bound() const {
  return backno_ > 0 && static_cast<std::size_t>(backno_) < ex_->slots.size() &&
         ex_->slots[static_cast<std::size_t>(backno_)].rm_so >= 0;
}

// The step loops below keep the tables in locals and take the call to next()
// only on a transition not yet known; next() may grow the tables, so their
// addresses are fetched again after it.
regoff_t Dfa::longest(regoff_t start, regoff_t stop, bool* hitstop) {
  if (hitstop) *hitstop = false;
  if (backref_bound()) {
    regoff_t out = -1;
    backref_shortcut(start, start, stop, false, &out);
    return out;
  }
  int s = first_state(start);
  if (s < 0 || ex_->err) return -1;
  regoff_t last = -1;
  const regoff_t limit = stop == ex_->n ? ex_->n : stop + 1;
  regoff_t p = start;
  const chr* subj = ex_->s;
  const std::int32_t* low = ex_->low;
  const std::int32_t* trans = trans_.data();
  const std::uint8_t* flags = flags_.data();
  const int shift = shift_;
  std::size_t row = static_cast<std::size_t>(s) << shift;
  int skip = run_score_;
  for (; p < limit; ++p) {
    const chr c = subj[p];
    const int col = c <= MAX_SIMPLE ? low[c] : ex_->color_of(c);
    const std::int32_t t = trans[row + static_cast<std::size_t>(col)];
    if (t >= 0) {
      if (runs_on(skip) && static_cast<std::size_t>(t) == row) {
        // A state that keeps itself: take the whole run at once.
        const regoff_t q = self_loop_end(subj, low, trans, row, p + 1, limit);
        score_run(skip, q - p);
        last = (flags[s] & kPost) ? q - 1 : last;
        p = q - 1;
        continue;
      }
      row = static_cast<std::size_t>(t);
    } else {
      const int nx = t == kDead ? -1 : next(static_cast<int>(row >> shift), col, p);
      if (ex_->err) return -1;
      trans = trans_.data();
      flags = flags_.data();
      if (nx < 0) {
        s = -1;
        break;
      }
      row = static_cast<std::size_t>(nx) << shift;
    }
    s = static_cast<int>(row >> shift);
    last = (flags[s] & kPost) ? p : last;
  }
  run_score_ = skip;
  if (s >= 0 && p == ex_->n && stop == ex_->n) {
    if (hitstop) *hitstop = true;
    const int e = next(s, ex_->end_color(), p);
    if (ex_->err) return -1;
    if (e >= 0 && (flags_[static_cast<std::size_t>(e)] & kPost)) return ex_->n;
  }
  return last;
}

bool Dfa::all_ends(regoff_t start, regoff_t stop, std::vector<regoff_t>& ends) {
  ends.clear();
  if (backno_ > 0) return false;
  int s = first_state(start);
  if (s < 0 || ex_->err) return true;
  const regoff_t n = ex_->n;
  const regoff_t limit = stop == n ? n : stop + 1;
  regoff_t p = start;
  const chr* subj = ex_->s;
  const std::int32_t* low = ex_->low;
  const std::int32_t* trans = trans_.data();
  const std::uint8_t* flags = flags_.data();
  const int shift = shift_;
  std::size_t row = static_cast<std::size_t>(s) << shift;
  int skip = run_score_;
  for (; p < limit; ++p) {
    const chr c = subj[p];
    const int col = c <= MAX_SIMPLE ? low[c] : ex_->color_of(c);
    const std::int32_t t = trans[row + static_cast<std::size_t>(col)];
    if (t >= 0) {
      if (runs_on(skip) && static_cast<std::size_t>(t) == row && !(flags[s] & kPost)) {
        const regoff_t q = self_loop_end(subj, low, trans, row, p + 1, limit);
        score_run(skip, q - p);
        p = q - 1;
        continue;
      }
      row = static_cast<std::size_t>(t);
    } else {
      const int nx = t == kDead ? -1 : next(static_cast<int>(row >> shift), col, p);
      if (ex_->err) return true;
      trans = trans_.data();
      flags = flags_.data();
      if (nx < 0) {
        s = -1;
        break;
      }
      row = static_cast<std::size_t>(nx) << shift;
    }
    s = static_cast<int>(row >> shift);
    if (flags[s] & kPost) ends.push_back(p);
  }
  run_score_ = skip;
  if (s >= 0 && p == n && stop == n) {
    const int e = next(s, ex_->end_color(), p);
    if (ex_->err) return true;
    if (e >= 0 && (flags_[static_cast<std::size_t>(e)] & kPost)) ends.push_back(n);
  }
  return true;
}

regoff_t Dfa::shortest(regoff_t start, regoff_t min, regoff_t max, regoff_t* coldstart, bool* hitstop) {
  if (hitstop) *hitstop = false;
  if (coldstart) *coldstart = start;
  if (backref_bound()) {
    regoff_t out = -1;
    backref_shortcut(start, min, max, true, &out);
    return out;
  }
  int s = first_state(start);
  if (s < 0 || ex_->err) return -1;
  regoff_t cold = (flags_[static_cast<std::size_t>(s)] & kNoProgress) ? start : -1;
  const regoff_t limit = max == ex_->n ? ex_->n : max + 1;
  regoff_t p = start;
  regoff_t found = -1;
  const chr* subj = ex_->s;
  const std::int32_t* low = ex_->low;
  const std::int32_t* trans = trans_.data();
  const std::uint8_t* flags = flags_.data();
  const int shift = shift_;
  std::size_t row = static_cast<std::size_t>(s) << shift;
  int skip = run_score_;
  for (; p < limit; ++p) {
    const chr c = subj[p];
    const int col = c <= MAX_SIMPLE ? low[c] : ex_->color_of(c);
    const std::int32_t t = trans[row + static_cast<std::size_t>(col)];
    if (t >= 0) {
      if (runs_on(skip) && static_cast<std::size_t>(t) == row && !(flags[s] & kPost)) {
        const regoff_t q = self_loop_end(subj, low, trans, row, p + 1, limit);
        score_run(skip, q - p);
        cold = (flags[s] & kNoProgress) ? q : cold;
        p = q - 1;
        continue;
      }
      row = static_cast<std::size_t>(t);
    } else {
      const int nx = t == kDead ? -1 : next(static_cast<int>(row >> shift), col, p);
      if (ex_->err) return -1;
      trans = trans_.data();
      flags = flags_.data();
      if (nx < 0) {
        s = -1;
        break;
      }
      row = static_cast<std::size_t>(nx) << shift;
    }
    s = static_cast<int>(row >> shift);
    const std::uint8_t f = flags[s];
    if ((f & kPost) && p >= min) {
      found = p;
      break;
    }
    // Without a branch: words and the gaps between them alternate too
    // quickly for a prediction.
    cold = (f & kNoProgress) ? p + 1 : cold;
  }
  run_score_ = skip;
  if (coldstart) *coldstart = cold >= 0 ? cold : 0;
  if (found >= 0) return found;
  if (s >= 0 && p == ex_->n && max == ex_->n) {
    const int e = next(s, ex_->end_color(), p);
    if (ex_->err) return -1;
    if (e >= 0 && (flags_[static_cast<std::size_t>(e)] & kPost)) return ex_->n;
    if (hitstop) *hitstop = true;
  }
  return -1;
}

bool Dfa::ends_at(regoff_t pos) {
  int s;
  regoff_t p;
  if (lb_pos_ >= 0 && lb_pos_ <= pos && lb_gen_ == generation_) {
    if (lb_dead_) return false;
    s = lb_state_;
    p = lb_pos_;
  } else {
    s = start_state();
    s = step(s, ex_->begin_color(), 0);
    p = 0;
    if (ex_->err) return false;
  }
  for (; s >= 0 && p < pos; ++p) {
    s = step(s, ex_->color_at(p), p);
    if (ex_->err) return false;
  }
  lb_pos_ = p;
  lb_gen_ = generation_;
  lb_state_ = s;
  lb_dead_ = s < 0;
  if (s < 0) return false;
  const int e = next(s, pos < ex_->n ? ex_->color_at(pos) : ex_->end_color(), pos);
  if (ex_->err) return false;
  return e >= 0 && (flags_[static_cast<std::size_t>(e)] & kPost);
}

}  // namespace are
