// pg_regcomp and pg_regfree: the compile driver. It checks the options, runs
// the stages in order (directors and lexer, parser, colour map, subexpression
// tree, one automaton per tree node and per lookaround, the search automaton)
// and packages the result; the first error any stage records wins, and then
// everything built so far is released.
#include <new>

#include "are_internal.h"

namespace are {

namespace {

void free_internals(regex_t* re) {
  delete re->re_guts;
  re->re_guts = nullptr;
}

const RegexOps kOps = {free_internals, stack_too_deep};

int compile(regex_t* re, const chr* pattern, std::size_t len, int flags, Internals& g) {
  CompileState cs;
  cs.cflags = flags;
  parse_pattern(cs, pattern, len);
  if (cs.err.bad()) return cs.err.code;

  // Sets the automata need besides the pattern's own.
  {
    CharSet nl;
    nl.add('\n');
    SetRef r;
    r.parts.push_back(cs.add_part(std::move(nl)));
    cs.nl_set = cs.add_setref(std::move(r));
  }
  if (cs.uses_word) {
    CharSet w;
    class_contents(CC_WORD, false, w);
    const int part = cs.add_part(std::move(w));
    SetRef in, out;
    in.parts.push_back(part);
    out.parts.push_back(part);
    out.negated = true;
    cs.word_set = cs.add_setref(std::move(in));
    cs.nonword_set = cs.add_setref(std::move(out));
  }
  const int ce = build_color_map(cs.parts, g.cmap);
  if (ce != REG_OKAY) return ce;

  g.top = build_tree(cs, g.nodes);
  if (cs.err.bad()) return cs.err.code;
  // Preorder numbering from 1.
  int id = 0;
  std::vector<Subre*> stack{g.top};
  while (!stack.empty()) {
    Subre* t = stack.back();
    stack.pop_back();
    t->id = ++id;
    t->flags |= SF_INUSE;
    for (auto it = t->kids.rbegin(); it != t->kids.rend(); ++it) stack.push_back(*it);
  }
  g.ntree = id;
  for (auto& n : g.nodes) {
    if (!(n->flags & SF_INUSE)) continue;
    build_cnfa(cs, g.cmap, n->frag, false, n->cnfa);
    if (cs.err.bad()) return cs.err.code;
  }
  for (std::size_t k = 1; k < cs.lacons.size(); ++k) {
    LaconEntry& e = cs.lacons[k];
    const bool behind = e.kind == LACON_POS_BEHIND || e.kind == LACON_NEG_BEHIND;
    build_cnfa(cs, g.cmap, e.body, behind, e.cnfa);
    if (cs.err.bad()) return cs.err.code;
  }
  build_cnfa(cs, g.cmap, cs.root, true, g.search);
  if (cs.err.bad()) return cs.err.code;

  if (g.top->flags & SF_SHORTER) cs.info |= REG_USHORTEST;
  // Drop the syntax tree: the automata hold all that execution needs.
  for (auto& n : g.nodes) n->frag = nullptr;
  for (LaconEntry& e : cs.lacons) e.body = nullptr;
  g.lacons = std::move(cs.lacons);
  if (g.lacons.empty()) g.lacons.emplace_back();
  g.cflags = cs.cflags;
  g.info = cs.info;
  g.nsub = cs.nsub;
  g.icase = (cs.cflags & REG_ICASE) != 0;
  re->re_info = cs.info;
  re->re_nsub = cs.nsub;
  return REG_OKAY;
}

}  // namespace

int pg_regcomp(regex_t* re, const chr* pattern, std::size_t len, int flags, unsigned collation) {
  if (re == nullptr || (pattern == nullptr && len > 0)) return REG_INVARG;
  if ((flags & REG_ADVF) && !(flags & REG_EXTENDED)) return REG_INVARG;
  if ((flags & REG_QUOTE) && (flags & (REG_ADVANCED | REG_EXPANDED | REG_NEWLINE))) return REG_INVARG;
  static const chr kEmpty[1] = {0};
  if (pattern == nullptr) pattern = kEmpty;
  re->re_magic = REMAGIC;
  re->re_nsub = 0;
  re->re_info = 0;
  re->re_csize = static_cast<int>(sizeof(chr));
  re->re_collation = collation;
  re->re_fns = &kOps;
  re->re_guts = nullptr;
  stack_set_base();
  Internals* g = new (std::nothrow) Internals;
  if (g == nullptr) {
    re->re_magic = 0;
    return REG_ESPACE;
  }
  int code;
  try {
    code = compile(re, pattern, len, flags, *g);
  } catch (const std::bad_alloc&) {
    code = REG_ESPACE;
  }
  if (code != REG_OKAY) {
    delete g;
    re->re_magic = 0;
    re->re_fns = nullptr;
    return code;
  }
  re->re_guts = g;
  return REG_OKAY;
}

void pg_regfree(regex_t* re) {
  if (re == nullptr || re->re_magic != REMAGIC) return;
  re->re_magic = 0;
  const RegexOps* ops = re->re_fns;
  re->re_fns = nullptr;
  if (ops != nullptr) {
    ops->free_internals(re);
  } else {
    delete re->re_guts;
    re->re_guts = nullptr;
  }
}

}  // namespace are
