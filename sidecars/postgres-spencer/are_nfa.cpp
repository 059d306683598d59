// Automata: each fragment of the syntax tree (the whole pattern, one
// subexpression node, one lookaround body) is wired into an NFA between a
// fixed init and final state, with a pre state that consumes the character
// before the match (or a begin-of-subject pseudo-colour) and a post state that
// consumes the one after it (or an end pseudo-colour). Anchors, word
// boundaries and one-character lookarounds are arcs that consume nothing but
// test the previous or the next colour; they are folded, together with the
// empty arcs, into per-state closures, so the DFA only ever steps on colours.
// Full lookaround constraints stay as conditions evaluated at run time.
//
// Memory is bounded as a whole: every state and arc counts against one
// compile-space budget, and patterns that outgrow it (nested counted
// repetitions) fail with REG_ETOOBIG instead of exhausting memory.
#include <algorithm>
#include <map>
#include <unordered_set>

#include "are_internal.h"

namespace are {

namespace {

// Compared with cs.nfa_bytes, which lives in the compile state, so builders alive at the same time
// draw on one budget. A charge that would bring the sum to exactly the limit already fails. By the
// costs below, a state with one arc takes 128, so about 1.34 million such pairs fit.
constexpr std::uint64_t kSpaceLimit = 172000000;
// Fixed accounting charges, not the sizeof of the structures below. Changing them moves the point
// at which a pattern is refused, not the memory that is used.
constexpr std::uint64_t kStateBytes = 56, kArcBytes = 72;
// Cap on closure entries summed over all states, 4194304 in all. Entries are not charged to the
// byte budget, so they need this bound of their own.
constexpr std::size_t kMaxClosure = 4u << 20;

// K_COLOR is the one kind that consumes. BArc::val depends on the kind: a colour, an index into
// csets for the previous-colour (K_PCOND) and next-colour (K_NCOND) tests, or a lookaround number
// for K_LACON. K_EMPTY ignores it.
enum ArcKind : std::uint8_t { K_COLOR, K_EMPTY, K_PCOND, K_NCOND, K_LACON };

struct BArc {
  ArcKind kind;
  std::int32_t val;
  std::int32_t to;
};

// A point in the closure search: state t together with the conditions met on the way there. p and
// n are cset ids and l is an index into lacon_lists; -1 means no condition so far.
struct Key {
  std::int32_t t, p, n, l;
  bool operator==(const Key& o) const { return t == o.t && p == o.p && n == o.n && l == o.l; }
};
struct KeyHash {
  // The casts to 32 bits keep the common value -1 from being sign-extended over the whole word
  // before mixing. The last shift folds high bits into the low ones, which hash tables tend to
  // use.
  std::size_t operator()(const Key& k) const {
    std::uint64_t h = static_cast<std::uint32_t>(k.t) * 0x9E3779B97F4A7C15ull;
    h ^= (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.p)) << 1) * 0xC2B2AE3D27D4EB4Full;
    h ^= (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.n)) << 7) * 0x165667B19E3779F9ull;
    h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.l)) * 0x27D4EB2F165667C5ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

class Builder {
 public:
  // Rounds up to whole 64-bit words, so 64 colours need one word and 65 need two. total() is used
  // because pseudo-colours have bits in these sets too.
  Builder(CompileState& cs, const ColorMap& cm, CNfa& out) : cs_(cs), cm_(cm), out_(out) {
    words_ = (static_cast<std::size_t>(cm.total()) + 63) / 64;
  }
  // Gives back what this builder charged. The budget thus limits working memory during
  // construction, not the sum over all automata built one after the other.
  ~Builder() { cs_.nfa_bytes -= bytes_; }

  void run(Ast* frag, bool search);

 private:
  bool ok() const { return !cs_.err.bad(); }
  // On failure the result is 0, which is also the number of the first real state. A caller has to
  // look at ok() before it relies on the number.
  int new_state() {
    if (!charge(kStateBytes)) return 0;
    out_arcs_.emplace_back();
    return static_cast<int>(out_arcs_.size()) - 1;
  }
  bool charge(std::uint64_t b) {
    if (cs_.err.bad()) return false;
    if (cs_.nfa_bytes + b >= kSpaceLimit) return cs_.err.fail(REG_ETOOBIG);
    cs_.nfa_bytes += b;
    bytes_ += b;
    return true;
  }
  void arc(ArcKind k, int val, int from, int to) {
    if (!charge(kArcBytes)) return;
    out_arcs_[static_cast<std::size_t>(from)].push_back(BArc{k, val, to});
  }
  // Equal sets share one id, so comparing ids is enough to compare sets. The closure search
  // depends on this: its keys hold ids, and duplicates would make it revisit states it has already
  // handled.
  int intern(std::vector<std::uint64_t> bits) {
    auto it = cset_ids_.find(bits);
    if (it != cset_ids_.end()) return it->second;
    const int id = static_cast<int>(out_.csets.size());
    out_.csets.push_back(bits);
    cset_ids_.emplace(std::move(bits), id);
    return id;
  }
  std::vector<std::uint64_t> empty_bits() const { return std::vector<std::uint64_t>(words_, 0); }
  // Colour 70, for example, is bit 6 of word 1. The colour must be a real index below total(),
  // since there is no range check.
  static void setbit(std::vector<std::uint64_t>& b, int c) { b[static_cast<std::size_t>(c) >> 6] |= 1ull << (c & 63); }
  // Colour bits of a set reference, optionally with extra pseudo-colours.
  std::vector<std::uint64_t> set_bits(int setref) {
    bool rainbow = false;
    std::vector<std::uint64_t> b = empty_bits();
    for (int c : setref_colors(cm_, cs_.setrefs[static_cast<std::size_t>(setref)], rainbow)) setbit(b, c);
    return b;
  }
  // A negative setref means that the condition consists of the pseudo-colours alone.
  int cond_set(int setref, std::initializer_list<int> pseudo) {
    std::vector<std::uint64_t> b = setref >= 0 ? set_bits(setref) : empty_bits();
    for (int c : pseudo) setbit(b, c);
    return intern(std::move(b));
  }
  // The colour list is cached per set reference because a counted repetition wires the same atom
  // many times. A set covering all ordinary colours shrinks to a single RAINBOW arc, which saves
  // arcs and budget.
  void color_arcs(int setref, int from, int to) {
    auto it = set_colors_.find(setref);
    if (it == set_colors_.end()) {
      bool rainbow = false;
      std::vector<int> cols = setref_colors(cm_, cs_.setrefs[static_cast<std::size_t>(setref)], rainbow);
      if (rainbow) cols = {RAINBOW};
      it = set_colors_.emplace(setref, std::move(cols)).first;
    }
    for (int c : it->second) arc(K_COLOR, c, from, to);
  }
  void build(Ast* a, int l, int r, bool strip);
  // Stripping keeps the path but drops its test, so the result accepts at least everything the
  // constrained version would.
  void constraint(bool strip, ArcKind k, int set, int from, int to) {
    if (strip) {
      arc(K_EMPTY, 0, from, to);
    } else {
      arc(k, set, from, to);
    }
  }
  int intersect(int a, int b);
  int lacon_union(int a, int b);
  void closure(int s);
  void compact(bool search);

  CompileState& cs_;
  const ColorMap& cm_;
  CNfa& out_;
  std::size_t words_ = 1;
  std::uint64_t bytes_ = 0;
  std::vector<std::vector<BArc>> out_arcs_;
  std::map<std::vector<std::uint64_t>, int> cset_ids_;
  std::map<int, std::vector<int>> set_colors_;
  // Remembers intersections by ordered id pair, including the impossible ones, stored as -2.
  std::map<std::pair<int, int>, int> meet_;
  std::map<std::vector<int>, int> lacon_ids_;
  // Indexed by state number; filled for the states where closures are needed and left empty for
  // the others.
  std::vector<std::vector<Cond>> clo_;
  std::size_t clo_total_ = 0;
};

// Wires node a between l and r by adding arcs, recursing into children. No case adds an arc that
// enters l. That keeps init reachable from pre alone, which the noprogress marks set in compact()
// depend on.
void Builder::build(Ast* a, int l, int r, bool strip) {
  if (!ok()) return;
  if (stack_too_deep()) {
    cs_.err.fail(REG_ETOOBIG);
    return;
  }
  const bool nlanch = (cs_.cflags & REG_NLANCH) != 0;
  switch (a->op) {
    case AstOp::Empty: arc(K_EMPTY, 0, l, r); return;
    case AstOp::Set: color_arcs(a->val, l, r); return;
    case AstOp::Bol:
      // With REG_NLANCH a preceding newline also satisfies the anchor. Unlike Bos below, this
      // accepts bol() but not bos(), so the two pseudo-colours let a start of subject exist at
      // which the line anchor does not hold.
      constraint(strip, K_PCOND, nlanch ? cond_set(cs_.nl_set, {cm_.bol()}) : cond_set(-1, {cm_.bol()}), l, r);
      return;
    case AstOp::Eol:
      constraint(strip, K_NCOND, nlanch ? cond_set(cs_.nl_set, {cm_.eol()}) : cond_set(-1, {cm_.eol()}), l, r);
      return;
    case AstOp::Bos: constraint(strip, K_PCOND, cond_set(-1, {cm_.bol(), cm_.bos()}), l, r); return;
    case AstOp::Eos: constraint(strip, K_NCOND, cond_set(-1, {cm_.eol(), cm_.eos()}), l, r); return;
    case AstOp::WordStart: case AstOp::WordEnd: case AstOp::WordB: case AstOp::NotWordB: {
      const int word_p = cond_set(cs_.word_set, {});
      // The subject's edges count as non-word characters. At the start of "cat" the previous
      // colour is a pseudo-colour and the next is that of 'c', so WordStart holds there.
      const int non_p = cond_set(cs_.nonword_set, {cm_.bol(), cm_.bos()});
      const int word_n = word_p;
      const int non_n = cond_set(cs_.nonword_set, {cm_.eol(), cm_.eos()});
      // Two constraints in series through m must both hold, while separate calls lay parallel
      // paths of which one suffices. WordB is therefore (non-word, word) or (word, non-word).
      auto path = [&](int p, int n) {
        const int m = new_state();
        if (!ok()) return;
        constraint(strip, K_PCOND, p, l, m);
        constraint(strip, K_NCOND, n, m, r);
      };
      if (a->op == AstOp::WordStart) path(non_p, word_n);
      if (a->op == AstOp::WordEnd) path(word_p, non_n);
      if (a->op == AstOp::WordB) {
        path(non_p, word_n);
        path(word_p, non_n);
      }
      if (a->op == AstOp::NotWordB) {
        path(word_p, word_n);
        path(non_p, non_n);
      }
      return;
    }
    case AstOp::Lacon: constraint(strip, K_LACON, a->val, l, r); return;
    case AstOp::LaconColor:
      // min holds the lookaround kind here. For the negative kinds the parser has already
      // complemented the set, so what is added is the edge of the subject: (?!a) holds at the end,
      // where no character follows, while (?=a) does not.
      switch (a->min) {
        case LACON_POS_AHEAD: constraint(strip, K_NCOND, cond_set(a->val, {}), l, r); return;
        case LACON_NEG_AHEAD: constraint(strip, K_NCOND, cond_set(a->val, {cm_.eol(), cm_.eos()}), l, r); return;
        case LACON_POS_BEHIND: constraint(strip, K_PCOND, cond_set(a->val, {}), l, r); return;
        default: constraint(strip, K_PCOND, cond_set(a->val, {cm_.bol(), cm_.bos()}), l, r); return;
      }
    case AstOp::Group: case AstOp::Alt: {
      const std::vector<Ast*>& kids = a->op == AstOp::Group ? a->kids[0]->kids : a->kids;
      // A group whose body is not an alternation needs no branching and is built directly in
      // place. Grouping itself leaves no trace in the automaton.
      if (a->op == AstOp::Group && a->kids[0]->op != AstOp::Alt) {
        build(a->kids[0], l, r, strip);
        return;
      }
      for (Ast* k : kids) {
        // Separate entry and exit states for each alternative, at a cost of two states and two
        // empty arcs (256 bytes) before its contents.
        const int x = new_state();
        const int y = new_state();
        if (!ok()) return;
        arc(K_EMPTY, 0, l, x);
        build(k, x, y, strip);
        arc(K_EMPTY, 0, y, r);
      }
      return;
    }
    case AstOp::Concat: {
      if (a->kids.empty()) {
        arc(K_EMPTY, 0, l, r);
        return;
      }
      int cur = l;
      for (std::size_t i = 0; i < a->kids.size() && ok(); ++i) {
        // The last child ends at r itself, so three children need two new states.
        const int nxt = i + 1 == a->kids.size() ? r : new_state();
        build(a->kids[i], cur, nxt, strip);
        cur = nxt;
      }
      return;
    }
    case AstOp::Repeat: {
      Ast* kid = a->kids[0];
      const int m = a->min, n = a->max;
      // The child is not built at all: {0,0} matches just the empty string.
      if (m == 0 && n == 0) {
        arc(K_EMPTY, 0, l, r);
        return;
      }
      int cur = l;
      // The mandatory copies are laid out one after another, each built afresh from the same
      // subtree. Nesting multiplies them: (x{100}){100} gives 10000 copies of x, which is what the
      // space budget guards against.
      for (int i = 0; i < m && ok(); ++i) {
        const int nxt = new_state();
        build(kid, cur, nxt, strip);
        cur = nxt;
      }
      if (n == DUPINF) {
        // The unbounded tail is a loop around its own state x. The arc back goes to x and not to
        // cur, because cur is l when m is 0 and an arc into l would let the loop re-enter whatever
        // precedes it. For x{2,} this adds a third copy that may run zero or more times.
        const int x = new_state();
        const int y = new_state();
        if (!ok()) return;
        arc(K_EMPTY, 0, cur, x);
        build(kid, x, y, strip);
        arc(K_EMPTY, 0, y, x);
        arc(K_EMPTY, 0, x, r);
        return;
      }
      // Each optional copy is preceded by an exit to r. For x{2,4} the exits lie after two and
      // three copies here, and after four in the arc that follows the loop.
      for (int i = m; i < n && ok(); ++i) {
        arc(K_EMPTY, 0, cur, r);
        const int nxt = new_state();
        build(kid, cur, nxt, strip);
        cur = nxt;
      }
      arc(K_EMPTY, 0, cur, r);
      return;
    }
    case AstOp::Backref: {
      // The automata see a back-reference as a copy of its group without
      // constraints; the dissection checks that the texts are equal.
      Ast* body = cs_.group_body[static_cast<std::size_t>(a->val)];
      // build() hands strip on to all children, so constraints nested deep in the group are
      // dropped as well.
      build(body, l, r, true);
      return;
    }
  }
}

// Meets two conditions on the same character. -1 stands for no condition and yields the other
// operand; -2 reports an empty meet, and closure() discards such a path at once, so -2 does not
// come back in as an operand. {a,b} with {b,c} gives the id of {b}.
int Builder::intersect(int a, int b) {
  if (a < 0) return b;
  if (b < 0 || a == b) return a;
  const auto key = std::make_pair(std::min(a, b), std::max(a, b));
  auto it = meet_.find(key);
  if (it != meet_.end()) return it->second;
  // A copy, not a reference: intern() below may append to csets and move its elements.
  std::vector<std::uint64_t> bits = out_.csets[static_cast<std::size_t>(a)];
  bool any = false;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    bits[i] &= out_.csets[static_cast<std::size_t>(b)][i];
    any = any || bits[i] != 0;
  }
  const int id = any ? intern(std::move(bits)) : -2;
  meet_.emplace(key, id);
  return id;
}

// Adds lookaround k to list a. Lists are kept sorted and free of duplicates, so meeting 1 then 2
// and meeting 2 then 1 end in the same id. Going round an empty loop that holds a lookaround thus
// reaches a known key and stops.
int Builder::lacon_union(int a, int k) {
  std::vector<int> list;
  if (a >= 0) list = out_.lacon_lists[static_cast<std::size_t>(a)];
  if (std::find(list.begin(), list.end(), k) == list.end()) {
    list.push_back(k);
    std::sort(list.begin(), list.end());
  }
  auto it = lacon_ids_.find(list);
  if (it != lacon_ids_.end()) return it->second;
  const int id = static_cast<int>(out_.lacon_lists.size());
  out_.lacon_lists.push_back(list);
  lacon_ids_.emplace(list, id);
  return id;
}

// Depth-first search from s over the non-consuming arcs, gathering conditions on the way. The
// outcome lists the states with a colour arc that can be reached, each with the conditions to be
// met first. One state can appear several times under different conditions, since those are
// alternatives.
void Builder::closure(int s) {
  std::unordered_set<Key, KeyHash> seen;
  std::vector<Key> stack{Key{s, -1, -1, -1}};
  seen.insert(stack.back());
  std::vector<Cond>& outv = clo_[static_cast<std::size_t>(s)];
  while (!stack.empty() && ok()) {
    const Key k = stack.back();
    stack.pop_back();
    bool consumes = false;
    for (const BArc& a : out_arcs_[static_cast<std::size_t>(k.t)]) {
      if (a.kind == K_COLOR) {
        consumes = true;
        continue;
      }
      Key nk{a.to, k.p, k.n, k.l};
      if (a.kind == K_PCOND) nk.p = intersect(k.p, a.val);
      if (a.kind == K_NCOND) nk.n = intersect(k.n, a.val);
      if (a.kind == K_LACON) nk.l = lacon_union(k.l, a.val);
      // The path asks the same character to belong to disjoint sets, so nothing can follow it.
      if (nk.p == -2 || nk.n == -2) continue;
      // The check on seen ends the search in loops of empty arcs, such as those of an unbounded
      // repetition whose body can be empty.
      if (seen.insert(nk).second) stack.push_back(nk);
    }
    if (consumes) {
      outv.push_back(Cond{k.t, k.p, k.n, k.l});
      if (++clo_total_ > kMaxClosure) cs_.err.fail(REG_ETOOBIG);
    }
  }
}

// Resets the output, lays the frame pre, init, fin, post, wires the fragment between init and fin,
// then flattens everything. The arcs around the fragment name the pseudo-colours separately
// because RAINBOW stands for ordinary colours only.
void Builder::run(Ast* frag, bool search) {
  out_ = CNfa{};
  out_.ncolors = cm_.total();
  out_.nordinary = cm_.ncolors;
  out_.search = search;
  const int pre = new_state(), post = new_state(), init = new_state(), fin = new_state();
  if (!ok()) return;
  out_.pre = pre;
  out_.post = post;
  out_.init = init;
  arc(K_COLOR, RAINBOW, pre, init);
  arc(K_COLOR, cm_.bol(), pre, init);
  arc(K_COLOR, cm_.bos(), pre, init);
  arc(K_COLOR, RAINBOW, fin, post);
  arc(K_COLOR, cm_.eol(), fin, post);
  arc(K_COLOR, cm_.eos(), fin, post);
  build(frag, init, fin, false);
  if (!ok()) return;
  compact(search);
}

void Builder::compact(bool search) {
  const int n = static_cast<int>(out_arcs_.size());
  clo_.assign(static_cast<std::size_t>(n), {});
  std::vector<char> source(static_cast<std::size_t>(n), 0);
  // Closures are needed just where a step can land: at pre, where matching starts, and at the
  // targets of colour arcs. States reached by empty arcs alone are already folded into the
  // closures of others. init is a target of pre, so it has one for the test below.
  source[static_cast<std::size_t>(out_.pre)] = 1;
  for (int s = 0; s < n; ++s)
    for (const BArc& a : out_arcs_[static_cast<std::size_t>(s)])
      if (a.kind == K_COLOR) source[static_cast<std::size_t>(a.to)] = 1;
  for (int s = 0; s < n && ok(); ++s)
    if (source[static_cast<std::size_t>(s)]) closure(s);
  if (!ok()) return;

  // Anchored at the subject's start when every way out of init needs a
  // begin-of-subject pseudo-colour before it.
  bool anchored = true;
  // One way out without a previous-colour condition, or with one that admits an ordinary colour,
  // settles it. ^a qualifies, but with REG_NLANCH the newline colour is in the set and it does
  // not.
  for (const Cond& c : clo_[static_cast<std::size_t>(out_.init)]) {
    if (c.pset < 0) {
      anchored = false;
      break;
    }
    const std::vector<std::uint64_t>& b = out_.csets[static_cast<std::size_t>(c.pset)];
    for (int col = 0; col < cm_.ncolors && anchored; ++col)
      if (b[static_cast<std::size_t>(col) >> 6] & (1ull << (col & 63))) anchored = false;
  }
  out_.anchored = anchored;
  // Loops on pre let an unanchored search skip any number of characters before the match. Adding
  // them after the closures were computed is sound, because pre already had colour arcs and was
  // already a landing state.
  if (search && !anchored) {
    arc(K_COLOR, RAINBOW, out_.pre, out_.pre);
    arc(K_COLOR, cm_.bol(), out_.pre, out_.pre);
    arc(K_COLOR, cm_.bos(), out_.pre, out_.pre);
  }

  out_.nstates = n;
  // Flat layout: the arcs of state s occupy arc_start[s] up to arc_start[s + 1], and closures
  // follow the same scheme. States with 3, 0 and 2 arcs give the offsets 0, 3, 3, 5.
  out_.arc_start.assign(static_cast<std::size_t>(n) + 1, 0);
  out_.clo_start.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int s = 0; s < n; ++s) {
    std::vector<CArc> list;
    for (const BArc& a : out_arcs_[static_cast<std::size_t>(s)])
      if (a.kind == K_COLOR) list.push_back(CArc{a.val, a.to});
    // Sorting by colour and then target puts equal arcs side by side, which unique() needs, and
    // groups the arcs of one colour.
    std::sort(list.begin(), list.end(), [](const CArc& x, const CArc& y) {
      return x.co != y.co ? x.co < y.co : x.to < y.to;
    });
    list.erase(std::unique(list.begin(), list.end(), [](const CArc& x, const CArc& y) {
                 return x.co == y.co && x.to == y.to;
               }), list.end());
    out_.arcs.insert(out_.arcs.end(), list.begin(), list.end());
    out_.arc_start[static_cast<std::size_t>(s) + 1] = static_cast<std::uint32_t>(out_.arcs.size());
    const std::vector<Cond>& c = clo_[static_cast<std::size_t>(s)];
    out_.clo.insert(out_.clo.end(), c.begin(), c.end());
    out_.clo_start[static_cast<std::size_t>(s) + 1] = static_cast<std::uint32_t>(out_.clo.size());
    for (const Cond& e : c)
      if (e.lacons >= 0) out_.has_lacons = true;
  }
  out_.noprogress.assign(static_cast<std::size_t>(n), 0);
  // In pre and init at most the characters before the match have been consumed, and nothing of the
  // match itself.
  out_.noprogress[static_cast<std::size_t>(out_.pre)] = 1;
  out_.noprogress[static_cast<std::size_t>(out_.init)] = 1;

  // Previous-colour classes: colours that every condition on the previous
  // colour treats alike share a class, which is all a DFA state must remember.
  std::vector<int> used;
  for (const Cond& e : out_.clo)
    if (e.pset >= 0) used.push_back(e.pset);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  out_.prevclass.assign(static_cast<std::size_t>(out_.ncolors), 0);
  out_.class_rep.clear();
  std::map<std::vector<char>, int> sig_ids;
  // Gives each colour a signature with one bit per condition set in use. With no conditions all
  // signatures are empty and there is one class. If the one set is {bol}, that colour forms a
  // class and all the others share another. class_rep keeps the first colour seen of each class.
  for (int col = 0; col < out_.ncolors; ++col) {
    std::vector<char> sig(used.size());
    for (std::size_t i = 0; i < used.size(); ++i)
      sig[i] = (out_.csets[static_cast<std::size_t>(used[i])][static_cast<std::size_t>(col) >> 6] >> (col & 63)) & 1;
    auto it = sig_ids.find(sig);
    if (it == sig_ids.end()) {
      it = sig_ids.emplace(sig, static_cast<int>(out_.class_rep.size())).first;
      out_.class_rep.push_back(col);
    }
    out_.prevclass[static_cast<std::size_t>(col)] = it->second;
  }
  out_.nclasses = static_cast<int>(out_.class_rep.size());
}

}  // namespace

// Does nothing if an error is already recorded. If the build itself fails, out may be left partly
// filled, so the error state has to be checked before out is used.
void build_cnfa(CompileState& cs, const ColorMap& cm, Ast* frag, bool search, CNfa& out) {
  if (cs.err.bad()) return;
  Builder b(cs, cm, out);
  b.run(frag, search);
}

}  // namespace are
