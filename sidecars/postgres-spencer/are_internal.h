// Shared structures of the ARE engine's stages. Compile: lexer -> parser
// (syntax tree of atoms, character sets, lookaround list) -> colour map ->
// one automaton per subexpression node, per lookaround and for the search ->
// compact form. Execution: lazy DFAs over the compact automata, then the
// dissection of the subexpression tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "are.h"

namespace are {

constexpr int DUPMAX = 255;
constexpr int DUPINF = 256;
constexpr chr CHR_MAX = 0x7FFFFFFE;
constexpr chr MAX_SIMPLE = 0x7FF;
constexpr int RAINBOW = -2;
constexpr int MAX_COLORS = 32767;

// ---- stack depth ------------------------------------------------------------
// Every recursive stage asks before going deeper; the limit leaves most of the
// thread's stack free, so deeply nested patterns end in REG_ETOOBIG.
void stack_set_base();
bool stack_too_deep();

// ---- errors -------------------------------------------------------------------
struct ErrorSink {
  int code = 0;
  bool fail(int c) {
    if (code == 0) code = c;
    return false;
  }
  bool bad() const { return code != 0; }
};

// ---- character sets (are_cset.cpp) --------------------------------------------
enum CharClassCode {
  CC_ALNUM, CC_ALPHA, CC_ASCII, CC_BLANK, CC_CNTRL, CC_DIGIT, CC_GRAPH,
  CC_LOWER, CC_PRINT, CC_PUNCT, CC_SPACE, CC_UPPER, CC_XDIGIT, CC_WORD, CC_COUNT
};

// One piece of a character set: ranges, plus the class decided by test for
// code points above MAX_SIMPLE (-1 for none).
struct CharSet {
  std::vector<std::pair<chr, chr>> ranges;
  int cclass = -1;
  void add(chr c) { ranges.emplace_back(c, c); }
  void add(chr a, chr b) { ranges.emplace_back(a, b); }
};

// What one arc stands for: the union of `parts` and of the complements of
// `complements`, itself complemented when `negated`.
struct SetRef {
  std::vector<int> parts;
  std::vector<int> complements;
  bool negated = false;
};

bool class_test(int cls, chr c);
chr case_lower(chr c);
chr case_upper(chr c);
void case_variants(chr c, CharSet& out);
int range_set(chr a, chr b, bool icase, CharSet& out);            // error code
int collating_element(const std::u32string& name, chr& out);     // error code
int named_class(const std::u32string& name);                     // -1 when unknown
void class_contents(int cls, bool icase, CharSet& out);
bool compare_ignoring_case(const chr* a, const chr* b, std::size_t len);
bool lookup_char_name(const char* name, chr& out);

// ---- syntax tree (are_parse.cpp) ------------------------------------------------
enum class AstOp : std::uint8_t {
  Empty, Set, Bol, Eol, Bos, Eos, WordStart, WordEnd, WordB, NotWordB, Lacon,
  Group, Concat, Alt, Repeat, Backref,
  LaconColor  // a one-character lookaround: val = set, min = kind
};

struct Ast {
  AstOp op = AstOp::Empty;
  int val = 0;   // set id, lacon index, capture number (0: non-capturing), group number
  int min = 1, max = 1;
  int pref = 0;  // Repeat: 1 longest, 2 shortest, 0 none
  std::vector<Ast*> kids;
};

enum LaconKind { LACON_NEG_BEHIND = 0, LACON_POS_BEHIND = 1, LACON_NEG_AHEAD = 2, LACON_POS_AHEAD = 3 };

// ---- subexpression tree ----------------------------------------------------------
constexpr int SF_LONGER = 0x1, SF_SHORTER = 0x2, SF_MIXED = 0x4, SF_CAP = 0x8, SF_BACKR = 0x10,
              SF_BRUSE = 0x20, SF_INUSE = 0x40;
inline int combine_flags(int a, int b) {
  int pref = (a & 3) ? (a & 3) : (b & 3);
  int u = (a | b);
  int f = pref | (u & (SF_MIXED | SF_CAP | SF_BACKR));
  if ((u & 3) == 3) f |= SF_MIXED;
  return f;
}
inline bool is_messy(int f) { return (f & (SF_MIXED | SF_CAP | SF_BACKR)) != 0; }

struct CNfa;

// ---- colour map (are_color.cpp) -------------------------------------------------
struct ColorMap {
  int ncolors = 1;                // ordinary colours 0 .. ncolors-1
  std::vector<std::int32_t> low;  // MAX_SIMPLE + 1 entries
  std::vector<chr> row_start;     // interval starts above MAX_SIMPLE, ascending; first is 0x800
  int ncols = 1;
  std::vector<int> col_classes;   // class codes owning column bits, in bit order
  std::vector<std::int32_t> high; // rows x columns
  std::vector<std::vector<int>> part_colors;  // per CharSet: its colours, ascending

  int bol() const { return ncolors; }       // begin of subject that is a line start (form 1)
  int bos() const { return ncolors + 1; }   // begin of subject only (form 0)
  int eol() const { return ncolors + 2; }
  int eos() const { return ncolors + 3; }
  int total() const { return ncolors + 4; }
  int color(chr c) const;
  int color_fast(chr c) const { return c <= MAX_SIMPLE ? low[c] : color(c); }
};

int build_color_map(const std::vector<CharSet>& parts, ColorMap& cm);  // error code
int pg_reg_getcolor(const ColorMap& cm, chr c);
// Colours of a set reference; `rainbow` is set when they are all ordinary colours.
std::vector<int> setref_colors(const ColorMap& cm, const SetRef& s, bool& rainbow);

// ---- compact automaton (are_nfa.cpp) ---------------------------------------------
struct CArc {
  std::int32_t co;  // colour, or RAINBOW
  std::int32_t to;
};

// A way out of a state through arcs that consume nothing: the state reached
// and the conditions met on the way (previous colour in `pset`, next colour in
// `nset`, lookaround constraints in `lacons`; -1 means no condition).
struct Cond {
  std::int32_t target;
  std::int32_t pset;
  std::int32_t nset;
  std::int32_t lacons;
};

struct CNfa {
  int nstates = 0;
  int ncolors = 0;  // all colours, pseudo-colours included
  int nordinary = 0;
  int pre = 0, post = 1, init = 2;
  bool search = false;
  bool anchored = false;
  std::vector<std::uint32_t> arc_start;  // nstates + 1
  std::vector<CArc> arcs;
  std::vector<std::uint32_t> clo_start;  // nstates + 1
  std::vector<Cond> clo;
  std::vector<std::vector<std::uint64_t>> csets;  // colour bit sets
  std::vector<std::vector<int>> lacon_lists;
  std::vector<std::uint8_t> noprogress;
  std::vector<int> prevclass;   // per colour
  std::vector<int> class_rep;   // a colour of each previous-colour class
  int nclasses = 1;
  bool has_lacons = false;
};

struct Subre {
  char op = '=';
  int flags = 0;
  int capno = 0;
  int backno = 0;
  int min = 1, max = 1;
  int id = 0;
  std::vector<Subre*> kids;
  Ast* frag = nullptr;
  CNfa cnfa;
};

struct LaconEntry {
  int kind = 0;
  Ast* body = nullptr;
  CNfa cnfa;
};

// Everything a compile builds; the syntax tree and sets are dropped once the
// automata exist.
struct CompileState {
  ErrorSink err;
  int cflags = 0;
  std::uint64_t info = 0;
  std::size_t nsub = 0;
  std::vector<std::unique_ptr<Ast>> ast_arena;
  std::vector<Ast*> group_body;    // per group number: its body, once closed
  std::vector<CharSet> parts;
  std::vector<SetRef> setrefs;
  int nl_set = -1, word_set = -1, nonword_set = -1;
  bool uses_word = false;
  std::vector<LaconEntry> lacons;  // index 0 unused
  Ast* root = nullptr;
  std::uint64_t nfa_bytes = 0;     // compile space used by automata

  Ast* new_ast(AstOp op) {
    ast_arena.push_back(std::make_unique<Ast>());
    ast_arena.back()->op = op;
    return ast_arena.back().get();
  }
  int add_part(CharSet s) {
    parts.push_back(std::move(s));
    return static_cast<int>(parts.size()) - 1;
  }
  int add_setref(SetRef r) {
    setrefs.push_back(std::move(r));
    return static_cast<int>(setrefs.size()) - 1;
  }
};

struct Internals {
  int magic = 0xFED9;
  int cflags = 0;
  std::uint64_t info = 0;
  std::size_t nsub = 0;
  ColorMap cmap;
  std::vector<std::unique_ptr<Subre>> nodes;
  Subre* top = nullptr;
  int ntree = 0;
  CNfa search;
  std::vector<LaconEntry> lacons;
  bool icase = false;
};

// Lexer + parser: fills the syntax tree, the sets and the lookaround list.
void parse_pattern(CompileState& cs, const chr* pattern, std::size_t len);
// Subexpression tree from the syntax tree.
Subre* build_tree(CompileState& cs, std::vector<std::unique_ptr<Subre>>& nodes);
// Automaton of a fragment, compacted; `search` gives it an unanchored start.
void build_cnfa(CompileState& cs, const ColorMap& cm, Ast* frag, bool search, CNfa& out);

}  // namespace are
