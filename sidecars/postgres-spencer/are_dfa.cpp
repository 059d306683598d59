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

inline bool bit(const std::vector<std::uint64_t>& b, int c) {
  return (b[static_cast<std::size_t>(c) >> 6] >> (c & 63)) & 1;
}

}  // namespace

Dfa::Dfa(Exec& ex, const CNfa& nfa, int backno, int bmin, int bmax, bool small)
    : ex_(&ex), nfa_(nfa), backno_(backno), bmin_(bmin), bmax_(bmax) {
  words_ = (static_cast<std::size_t>(nfa.nstates) + 63) / 64;
  if (words_ == 0) words_ = 1;
  ncol_ = nfa.ncolors;
  std::size_t cap = small ? 7 : std::max<std::size_t>(2 * static_cast<std::size_t>(nfa.nstates), 16);
  const std::size_t per = words_ * 8 + static_cast<std::size_t>(ncol_) * 4 + 48;
  cap = std::min(cap, std::max<std::size_t>(kDfaBudget / per, 4));
  capacity_ = static_cast<int>(cap);
  work_.assign(words_, 0);
}

int Dfa::find_or_add(const std::vector<std::uint64_t>& bits, int pc, int keep, int* kept) {
  std::uint64_t h = static_cast<std::uint64_t>(pc) * 0x9E3779B97F4A7C15ull;
  for (std::uint64_t w : bits) h = (h ^ w) * 0x100000001B3ull + (h >> 31);
  auto range = index_.equal_range(h);
  for (auto it = range.first; it != range.second; ++it) {
    const int s = it->second;
    if (pc_[static_cast<std::size_t>(s)] == pc &&
        std::equal(bits.begin(), bits.end(), bits_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(s) * words_)))
      return s;
  }
  if (used_ >= capacity_) {
    // Empty the cache, keeping the state in use.
    std::vector<std::uint64_t> keep_bits;
    int keep_pc = 0;
    if (keep >= 0) {
      keep_bits.assign(bits_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(keep) * words_),
                       bits_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(keep + 1) * words_));
      keep_pc = pc_[static_cast<std::size_t>(keep)];
    }
    used_ = 0;
    ++generation_;
    bits_.clear();
    pc_.clear();
    flags_.clear();
    trans_.clear();
    index_.clear();
    if (keep >= 0) {
      int dummy = -1;
      *kept = find_or_add(keep_bits, keep_pc, -1, &dummy);
    }
    return find_or_add(bits, pc, -1, kept == nullptr ? nullptr : kept);
  }
  const int s = used_++;
  bits_.insert(bits_.end(), bits.begin(), bits.end());
  pc_.push_back(pc);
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
  trans_.insert(trans_.end(), static_cast<std::size_t>(ncol_), kUnknown);
  index_.emplace(h, s);
  return s;
}

int Dfa::start_state() {
  std::vector<std::uint64_t> b(words_, 0);
  b[static_cast<std::size_t>(nfa_.pre) >> 6] |= 1ull << (nfa_.pre & 63);
  int dummy = -1;
  return find_or_add(b, 0, -1, &dummy);
}

bool Dfa::lacons_hold(int list, regoff_t pos) {
  for (int k : nfa_.lacon_lists[static_cast<std::size_t>(list)])
    if (!ex_->lacon_holds(k, pos)) return false;
  return true;
}

int Dfa::next(int s, int color, regoff_t pos) {
  const std::size_t slot = static_cast<std::size_t>(s) * static_cast<std::size_t>(ncol_) + static_cast<std::size_t>(color);
  const std::int32_t known = trans_[slot];
  if (known != kUnknown) return known == kDead ? -1 : known;
  std::fill(work_.begin(), work_.end(), 0);
  bool evaluated = false;
  bool any = false;
  const int rep = nfa_.class_rep[static_cast<std::size_t>(pc_[static_cast<std::size_t>(s)])];
  const std::uint64_t gen = generation_;
  std::vector<std::uint64_t> cur(bits_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(s) * words_),
                                 bits_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(s + 1) * words_));
  const int cur_pc = pc_[static_cast<std::size_t>(s)];
  for (std::size_t w = 0; w < words_; ++w) {
    std::uint64_t x = cur[w];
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
  // The cache may have been emptied by nested lookaround runs of other DFAs
  // only; this DFA's indices stay valid unless find_or_add empties it.
  int kept = -1;
  const int idx = find_or_add(std::vector<std::uint64_t>(work_), nfa_.prevclass[static_cast<std::size_t>(color)],
                              gen == generation_ ? s : -1, &kept);
  (void)cur_pc;
  if (!evaluated && gen == generation_) trans_[static_cast<std::size_t>(s) * static_cast<std::size_t>(ncol_) + static_cast<std::size_t>(color)] = idx;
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

regoff_t Dfa::longest(regoff_t start, regoff_t stop, bool* hitstop) {
  if (hitstop) *hitstop = false;
  if (backno_ > 0 && static_cast<std::size_t>(backno_) < ex_->slots.size() &&
      ex_->slots[static_cast<std::size_t>(backno_)].rm_so >= 0) {
    regoff_t out = -1;
    backref_shortcut(start, start, stop, false, &out);
    return out;
  }
  int s = start_state();
  s = next(s, start == 0 ? ex_->begin_color() : ex_->color_at(start - 1), start);
  if (s < 0 || ex_->err) return -1;
  regoff_t last = -1;
  const regoff_t limit = stop == ex_->n ? ex_->n : stop + 1;
  regoff_t p = start;
  for (; p < limit; ++p) {
    s = step(s, ex_->color_at(p), p);
    if (ex_->err) return -1;
    if (s < 0) break;
    if (flags_[static_cast<std::size_t>(s)] & kPost) last = p;
  }
  if (s >= 0 && p == ex_->n && stop == ex_->n) {
    if (hitstop) *hitstop = true;
    const int e = next(s, ex_->end_color(), p);
    if (ex_->err) return -1;
    if (e >= 0 && (flags_[static_cast<std::size_t>(e)] & kPost)) return ex_->n;
  }
  return last;
}

regoff_t Dfa::shortest(regoff_t start, regoff_t min, regoff_t max, regoff_t* coldstart, bool* hitstop) {
  if (hitstop) *hitstop = false;
  if (coldstart) *coldstart = start;
  if (backno_ > 0 && static_cast<std::size_t>(backno_) < ex_->slots.size() &&
      ex_->slots[static_cast<std::size_t>(backno_)].rm_so >= 0) {
    regoff_t out = -1;
    backref_shortcut(start, min, max, true, &out);
    return out;
  }
  int s = start_state();
  s = next(s, start == 0 ? ex_->begin_color() : ex_->color_at(start - 1), start);
  if (s < 0 || ex_->err) return -1;
  regoff_t cold = (flags_[static_cast<std::size_t>(s)] & kNoProgress) ? start : -1;
  const regoff_t limit = max == ex_->n ? ex_->n : max + 1;
  regoff_t p = start;
  regoff_t found = -1;
  for (; p < limit; ++p) {
    s = step(s, ex_->color_at(p), p);
    if (ex_->err) return -1;
    if (s < 0) break;
    const std::uint8_t f = flags_[static_cast<std::size_t>(s)];
    if ((f & kPost) && p >= min) {
      found = p;
      break;
    }
    if (f & kNoProgress) cold = p + 1;
  }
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
    s = next(s, ex_->begin_color(), 0);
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
