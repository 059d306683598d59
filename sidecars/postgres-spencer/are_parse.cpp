// The parser: reads the tokens and builds the syntax tree of atoms with their
// quantifiers, the character sets behind every set-like atom, the group table
// (for back-references) and the lookaround list. The subexpression tree that
// the executor dissects is then derived from it: runs of atoms that need no
// dissection stay one plain node; capturing groups, back-references and
// clashes of greediness get nodes of their own.
#include "are_lex.h"

namespace are {

namespace {

// Recursive descent with one token of lookahead: a method starts with its first token current in
// lex_. Errors are recorded in the compile state and not thrown, so callers test ok() after each
// nested call and unwind.
class Parser {
 public:
  Parser(CompileState& cs, Lexer& lex) : cs_(cs), lex_(lex) {}

  Ast* parse_alt(Tok stopper, bool lacon);

 private:
  Ast* parse_branch(Tok stopper, bool lacon);
  Ast* parse_atom(bool lacon, bool& quantifiable);
  Ast* parse_bracket();
  int read_count();
  bool ok() const { return !cs_.err.bad(); }
  // Returns an Empty node instead of null, so code that holds the result can still follow the
  // pointer while it unwinds.
  Ast* fail(int code) {
    cs_.err.fail(code);
    return cs_.new_ast(AstOp::Empty);
  }
  Ast* set_atom(SetRef r) {
    Ast* a = cs_.new_ast(AstOp::Set);
    a->val = cs_.add_setref(std::move(r));
    return a;
  }
  // A literal is also a character set: with REG_ICASE it holds the case variants of c, otherwise c
  // alone. Later stages can thus treat literals, classes and brackets alike.
  int literal_part(chr c) {
    CharSet s;
    if (cs_.cflags & REG_ICASE) {
      case_variants(c, s);
    } else {
      s.add(c);
    }
    return cs_.add_part(std::move(s));
  }
  int class_part(int cls) {
    CharSet s;
    class_contents(cls, (cs_.cflags & REG_ICASE) != 0, s);
    return cs_.add_part(std::move(s));
  }

  CompileState& cs_;
  Lexer& lex_;
  int lacon_depth_ = 0;
};

// The result is an Alt node even for a single branch; the lookaround shortcut and
// TreeBuilder::alt() rely on that shape. The stopper is checked but left current, and the caller
// steps over it. For an unclosed group the current token is End, not RParen, which gives
// REG_EPAREN.
Ast* Parser::parse_alt(Tok stopper, bool lacon) {
  if (stack_too_deep()) return fail(REG_ETOOBIG);
  Ast* alt = cs_.new_ast(AstOp::Alt);
  for (;;) {
    alt->kids.push_back(parse_branch(stopper, lacon));
    if (!ok()) return alt;
    if (lex_.tok != Tok::Bar) break;
    lex_.next();
  }
  if (lex_.tok != stopper) return fail(REG_EPAREN);
  return alt;
}

Ast* Parser::parse_branch(Tok stopper, bool lacon) {
  Ast* branch = cs_.new_ast(AstOp::Concat);
  // A closing parenthesis outside any group is not the stopper there, so it goes on to
  // parse_atom(), which decides between a literal and an error.
  while (ok() && lex_.tok != Tok::Bar && lex_.tok != stopper && lex_.tok != Tok::End) {
    bool quantifiable = true;
    Ast* atom = parse_atom(lacon, quantifiable);
    if (!ok()) return branch;
    // pref is 1 for greedy, 2 for non-greedy and 0 for no preference. These values are later used
    // as the low two bits of the subexpression flags.
    int m = 1, n = 1, pref = 0;
    bool quantified = false;
    // One quantifier is taken per atom. A second one, or one after an assertion, stays current and
    // reaches parse_atom() as the start of the next atom, which reports REG_BADRPT.
    if (quantifiable) {
      switch (lex_.tok) {
        case Tok::Star: m = 0; n = DUPINF; pref = lex_.flag ? 1 : 2; quantified = true; lex_.next(); break;
        case Tok::Plus: m = 1; n = DUPINF; pref = lex_.flag ? 1 : 2; quantified = true; lex_.next(); break;
        case Tok::Quest: m = 0; n = 1; pref = lex_.flag ? 1 : 2; quantified = true; lex_.next(); break;
        case Tok::LBrace: {
          lex_.next();
          m = read_count();
          if (lex_.tok == Tok::Comma) {
            lex_.next();
            // Without a digit after the comma the upper bound is open, so {2,} gives m = 2 and n =
            // DUPINF.
            n = lex_.tok == Tok::Digit ? read_count() : DUPINF;
            if (!ok()) return branch;
            if (m > n) {
              fail(REG_BADBR);
              return branch;
            }
            if (lex_.tok != Tok::RBrace) {
              fail(REG_BADBR);
              return branch;
            }
            // Greediness comes with the closing brace token, so it has to be read before next()
            // replaces that token.
            pref = lex_.flag ? 1 : 2;
          } else {
            // An exact count such as {3} gives m = n = 3 and leaves pref at 0, since there is no
            // choice of length to prefer.
            n = m;
            if (!ok()) return branch;
            if (lex_.tok != Tok::RBrace) {
              fail(REG_BADBR);
              return branch;
            }
          }
          quantified = true;
          lex_.next();
          break;
        }
        default: break;
      }
    }
    if (!ok()) return branch;
    if (quantified) {
      Ast* r = cs_.new_ast(AstOp::Repeat);
      r->min = m;
      r->max = n;
      r->pref = pref;
      r->kids.push_back(atom);
      atom = r;
    }
    branch->kids.push_back(atom);
  }
  // An empty branch is legal and stays a Concat without children, which matches the empty string;
  // it is just noted in info.
  if (branch->kids.empty()) cs_.info |= REG_UUNSPEC;
  return branch;
}

// Reading stops as soon as n exceeds DUPMAX, so a long run of digits cannot overflow n. Having no
// digit at all is the same error as a count that is too large.
int Parser::read_count() {
  int n = 0;
  bool any = false;
  while (lex_.tok == Tok::Digit && n <= DUPMAX) {
    n = n * 10 + static_cast<int>(lex_.val);
    any = true;
    lex_.next();
  }
  if (!any || n > DUPMAX) {
    cs_.err.fail(REG_BADBR);
    return 0;
  }
  return n;
}

Ast* Parser::parse_atom(bool lacon, bool& quantifiable) {
  const Tok t = lex_.tok;
  switch (t) {
    case Tok::Caret: case Tok::Dollar: case Tok::SubjBegin: case Tok::SubjEnd:
    case Tok::WordStart: case Tok::WordEnd: case Tok::WordB: case Tok::NotWordB: {
      // The order of this table must agree with the numbers chosen for k, and the word constraints
      // must stay at index 4 and above for the test that follows.
      static const AstOp ops[] = {AstOp::Bol, AstOp::Eol, AstOp::Bos, AstOp::Eos,
                                  AstOp::WordStart, AstOp::WordEnd, AstOp::WordB, AstOp::NotWordB};
      const int k = t == Tok::Caret ? 0 : t == Tok::Dollar ? 1 : t == Tok::SubjBegin ? 2
                  : t == Tok::SubjEnd ? 3 : t == Tok::WordStart ? 4 : t == Tok::WordEnd ? 5
                  : t == Tok::WordB ? 6 : 7;
      if (k >= 4) {
        cs_.info |= REG_ULOCALE;
        cs_.uses_word = true;
      }
      quantifiable = false;
      lex_.next();
      return cs_.new_ast(ops[k]);
    }
    case Tok::Lacon: {
      // Read before next(), because the tokens of the body overwrite val.
      const int kind = static_cast<int>(lex_.val);
      lex_.next();
      ++lacon_depth_;
      Ast* body = parse_alt(Tok::RParen, true);
      --lacon_depth_;
      if (!ok()) return body;
      lex_.next();
      quantifiable = false;
      // A body of one plain character set tests only the neighbouring
      // character: it becomes a colour condition instead of an automaton.
      if (body->kids.size() == 1 && body->kids[0]->kids.size() == 1 && body->kids[0]->kids[0]->op == AstOp::Set) {
        // For the negative kinds the complement is made on a copy and stored as a new set
        // reference, leaving the original untouched. (?!x) becomes "the next character is not x";
        // the automaton builder adds the end of the subject to it.
        int set = body->kids[0]->kids[0]->val;
        if (kind == LACON_NEG_AHEAD || kind == LACON_NEG_BEHIND) {
          SetRef comp = cs_.setrefs[static_cast<std::size_t>(set)];
          comp.negated = !comp.negated;
          set = cs_.add_setref(std::move(comp));
        }
        Ast* a = cs_.new_ast(AstOp::LaconColor);
        a->val = set;
        // min carries the lookaround kind in this node type, and the automaton builder reads it
        // from there.
        a->min = kind;
        return a;
      }
      // Entry 0 is a filler, so real lookarounds are numbered from 1.
      if (cs_.lacons.empty()) cs_.lacons.emplace_back();
      LaconEntry e;
      e.kind = kind;
      e.body = body;
      cs_.lacons.push_back(std::move(e));
      Ast* a = cs_.new_ast(AstOp::Lacon);
      a->val = static_cast<int>(cs_.lacons.size()) - 1;
      quantifiable = false;
      return a;
    }
    case Tok::LParen: {
      // Parentheses inside a lookaround do not capture: they get number 0 and leave the group
      // count alone.
      const bool capture = lex_.flag && !lacon;
      int g = 0;
      if (capture) {
        // The number is taken at the opening parenthesis, before the body is parsed, so outer
        // groups come first: in ((a)b) the outer group is 1 and (a) is 2.
        g = static_cast<int>(++cs_.nsub);
        lex_.groups_opened = g;
        // Grows by half to avoid a resize per group; group 10 would resize the table to 16
        // entries. New entries are null, which marks groups that are not yet closed.
        if (cs_.group_body.size() <= static_cast<std::size_t>(g))
          cs_.group_body.resize(static_cast<std::size_t>(g) * 3 / 2 + 1, nullptr);
      }
      lex_.next();
      Ast* body = parse_alt(Tok::RParen, lacon);
      if (!ok()) return body;
      lex_.next();
      Ast* grp = cs_.new_ast(AstOp::Group);
      grp->val = g;
      grp->kids.push_back(body);
      // Registered after the body is complete. Inside its own group a back-reference still finds
      // null, so (a\1) is rejected with REG_ESUBREG.
      if (capture) cs_.group_body[static_cast<std::size_t>(g)] = body;
      return grp;
    }
    case Tok::RParen:
      // A lone closing parenthesis is an ordinary character in plain extended syntax, but an error
      // in the others.
      if (lex_.in_ere() && !lex_.in_are()) {
        cs_.info |= REG_UPBOTCH;
        lex_.next();
        SetRef r;
        r.parts.push_back(literal_part(')'));
        return set_atom(std::move(r));
      }
      return fail(REG_EPAREN);
    case Tok::Plain: {
      const chr c = lex_.val;
      lex_.next();
      SetRef r;
      r.parts.push_back(literal_part(c));
      return set_atom(std::move(r));
    }
    case Tok::Star: case Tok::Plus: case Tok::Quest: case Tok::LBrace:
      return fail(REG_BADRPT);
    case Tok::Dot: {
      lex_.next();
      SetRef r;
      // The complement of nothing is every character. With REG_NLSTOP the newline becomes the one
      // excluded member.
      r.negated = true;
      if (cs_.cflags & REG_NLSTOP) r.parts.push_back(cs_.add_part([] { CharSet s; s.add('\n'); return s; }()));
      return set_atom(std::move(r));
    }
    case Tok::LBracket: return parse_bracket();
    case Tok::ClassSh: case Tok::ClassCSh: {
      const int cls = static_cast<int>(lex_.val);
      lex_.next();
      SetRef r;
      r.parts.push_back(class_part(cls));
      r.negated = t == Tok::ClassCSh;
      return set_atom(std::move(r));
    }
    case Tok::Backref: {
      const std::size_t n = lex_.val;
      if (lacon_depth_ > 0 || lacon || n >= cs_.group_body.size() || cs_.group_body[n] == nullptr)
        return fail(REG_ESUBREG);
      lex_.next();
      cs_.info |= REG_UBACKREF;
      Ast* a = cs_.new_ast(AstOp::Backref);
      a->val = static_cast<int>(n);
      return a;
    }
    default: return fail(REG_ASSERT);
  }
}

// Single characters and ranges are gathered in lits, while classes become separate parts of the
// set reference. Negation is recorded on the whole and not applied to the members here.
Ast* Parser::parse_bracket() {
  const bool negated = lex_.flag;
  const bool icase = (cs_.cflags & REG_ICASE) != 0;
  SetRef r;
  CharSet lits;
  lex_.next();
  while (ok() && lex_.tok != Tok::RBracket && lex_.tok != Tok::End) {
    const Tok t = lex_.tok;
    chr start = 0;
    bool have_start = false;
    switch (t) {
      case Tok::CClass: {
        const int cls = named_class(lex_.name);
        if (cls < 0) return fail(REG_ECTYPE);
        r.parts.push_back(class_part(cls));
        lex_.next();
        continue;
      }
      // An equivalence class is reduced to its one character, plus case variants under REG_ICASE.
      case Tok::EClass: {
        chr c = 0;
        const int e = collating_element(lex_.name, c);
        if (e != REG_OKAY) return fail(e);
        if (icase) {
          case_variants(c, lits);
        } else {
          lits.add(c);
        }
        lex_.next();
        continue;
      }
      case Tok::CollEl: {
        const int e = collating_element(lex_.name, start);
        if (e != REG_OKAY) return fail(e);
        have_start = true;
        break;
      }
      case Tok::Plain: start = lex_.val; have_start = true; break;
      case Tok::Range: return fail(REG_ERANGE);
      case Tok::ClassSh: r.parts.push_back(class_part(static_cast<int>(lex_.val))); lex_.next(); continue;
      // A complemented class inside brackets goes to its own list, because its contents are stored
      // uncomplemented and must be told apart from the ordinary parts.
      case Tok::ClassCSh: r.complements.push_back(class_part(static_cast<int>(lex_.val))); lex_.next(); continue;
      default: return fail(REG_ASSERT);
    }
    (void)have_start;
    lex_.next();
    if (!ok()) break;
    // Whether start stands alone or opens a range is known only from the token after it.
    if (lex_.tok != Tok::Range) {
      if (icase) {
        case_variants(start, lits);
      } else {
        lits.add(start);
      }
      continue;
    }
    lex_.next();
    if (!ok()) break;
    chr stop = 0;
    if (lex_.tok == Tok::Plain) {
      stop = lex_.val;
    } else if (lex_.tok == Tok::CollEl) {
      const int e = collating_element(lex_.name, stop);
      if (e != REG_OKAY) return fail(e);
    } else if (lex_.tok == Tok::Range) {
      // A second range token in the place of the end point means the hyphen itself, so a range
      // from '+' up to '-' covers '+', ',' and '-'.
      stop = '-';
    } else {
      return fail(REG_ERANGE);
    }
    if (stop != start) cs_.info |= REG_UUNPORT;
    const int e = range_set(start, stop, icase, lits);
    if (e != REG_OKAY) return fail(e);
    lex_.next();
  }
  if (!ok()) return cs_.new_ast(AstOp::Empty);
  if (lex_.tok != Tok::RBracket) return fail(REG_EBRACK);
  lex_.next();
  // The set is complemented later, so adding the newline to the listed members is what keeps it
  // out of the result. This must come before lits is moved away.
  if (negated && (cs_.cflags & REG_NLSTOP)) lits.add('\n');
  // Skipped when classes made up the whole bracket, as in [[:digit:]], so no empty part is
  // registered.
  if (!lits.ranges.empty()) r.parts.push_back(cs_.add_part(std::move(lits)));
  r.negated = negated;
  return set_atom(std::move(r));
}

// ---- subexpression tree -------------------------------------------------------

class TreeBuilder {
 public:
  // nodes owns every Subre made here, and kids are plain pointers into it. They stay valid when
  // the vector grows, because it moves the owning pointers and not the nodes, but nodes must
  // outlive the tree.
  TreeBuilder(CompileState& cs, std::vector<std::unique_ptr<Subre>>& nodes) : cs_(cs), nodes_(nodes) {}

  Subre* alt(Ast* a);

 private:
  Subre* node(char op, int flags, Ast* frag) {
    nodes_.push_back(std::make_unique<Subre>());
    Subre* s = nodes_.back().get();
    s->op = op;
    s->flags = flags;
    s->frag = frag;
    return s;
  }
  Ast* concat_of(const std::vector<Ast*>& atoms) {
    Ast* c = cs_.new_ast(AstOp::Concat);
    c->kids = atoms;
    return c;
  }
  static bool plain_mergeable(const Subre* s) { return s->op == '=' && s->capno == 0 && !is_messy(s->flags); }
  // Recognises the node that stands for no atoms at all, so that concat() can drop it.
  static bool empty_plain(const Subre* s) {
    return s->op == '=' && s->capno == 0 && s->frag != nullptr && s->frag->op == AstOp::Concat &&
           s->frag->kids.empty();
  }
  Subre* concat(Subre* l, Subre* r);
  Subre* branch(Ast* br, std::size_t from);
  Subre* messy_atom(Ast* q);

  CompileState& cs_;
  std::vector<std::unique_ptr<Subre>>& nodes_;
};

// Turns an alternation into a subexpression node, with op '=' for a fragment that needs no
// dissection and '|' where the executor must know which branch matched. A single branch gets no
// node of its own.
Subre* TreeBuilder::alt(Ast* a) {
  if (stack_too_deep()) {
    cs_.err.fail(REG_ETOOBIG);
    return node('=', 0, a);
  }
  if (a->kids.size() == 1) return branch(a->kids[0], 0);
  int flags = SF_LONGER;
  std::vector<Subre*> kids;
  for (Ast* b : a->kids) {
    Subre* k = branch(b, 0);
    flags = combine_flags(flags, k->flags);
    kids.push_back(k);
  }
  // The branch nodes were needed to learn the combined flags. If none of them calls for dissection
  // they are left out of the tree, and the fragment as a whole serves as one plain node.
  if (!is_messy(flags)) return node('=', flags, a);
  Subre* s = node('|', flags, a);
  s->kids = std::move(kids);
  return s;
}

Subre* TreeBuilder::concat(Subre* l, Subre* r) {
  if (empty_plain(l)) return r;
  if (empty_plain(r)) return l;
  const int flags = combine_flags(l->flags, r->flags);
  if (plain_mergeable(l) && plain_mergeable(r) && !is_messy(flags)) {
    std::vector<Ast*> atoms{l->frag, r->frag};
    return node('=', flags, concat_of(atoms));
  }
  // The fragment spans both sides, so a node's automaton covers its full text while the kids
  // describe how to divide it.
  Subre* s = node('.', flags, concat_of({l->frag, r->frag}));
  s->kids = {l, r};
  return s;
}

// Gathers plain atoms from index from onwards until one needs dissection, then handles that atom
// and recurses for the rest. ab(c)d becomes a '.' node of the plain run ab and a second '.' node,
// which joins (c) and d.
Subre* TreeBuilder::branch(Ast* br, std::size_t from) {
  if (stack_too_deep()) {
    cs_.err.fail(REG_ETOOBIG);
    return node('=', 0, br);
  }
  std::vector<Ast*> before;
  int flags = 0;
  for (std::size_t k = from; k < br->kids.size(); ++k) {
    Ast* q = br->kids[k];
    Ast* atom = q->op == AstOp::Repeat ? q->kids[0] : q;
    const int qpref = q->op == AstOp::Repeat ? q->pref : 0;
    if (atom->op != AstOp::Group && atom->op != AstOp::Backref) {
      // A plain atom joins the run only while the greediness of the run remains uniform enough;
      // otherwise it is handled like a group below.
      const int f = combine_flags(flags, qpref);
      if (!is_messy(f)) {
        before.push_back(q);
        flags = f;
        continue;
      }
    }
    Subre* head = before.empty() ? nullptr : node('=', flags, concat_of(before));
    Subre* a = messy_atom(q);
    if (k + 1 < br->kids.size()) a = concat(a, branch(br, k + 1));
    return head != nullptr ? concat(head, a) : a;
  }
  return node('=', flags, concat_of(before));
}

// Builds the node for one atom that cannot join a plain run, along with its quantifier. The cases
// are tried from the simplest to the most general, and the '*' node at the end takes what is left.
Subre* TreeBuilder::messy_atom(Ast* q) {
  Ast* atom = q->op == AstOp::Repeat ? q->kids[0] : q;
  const int m = q->op == AstOp::Repeat ? q->min : 1;
  const int n = q->op == AstOp::Repeat ? q->max : 1;
  const int qpref = q->op == AstOp::Repeat ? q->pref : 0;
  if (atom->op == AstOp::Backref) {
    Subre* b = node('b', SF_BACKR | qpref, q);
    b->backno = atom->val;
    b->min = m;
    b->max = n;
    return b;
  }
  Subre* inner;
  if (atom->op == AstOp::Group) {
    inner = alt(atom->kids[0]);
    if (atom->val > 0) {
      // A node has room for one capture number. In ((a)) the inner node already carries 2, so a
      // '(' node is wrapped around it to carry 1.
      if (inner->capno != 0) {
        Subre* w = node('(', inner->flags | SF_CAP, inner->frag);
        w->kids = {inner};
        inner = w;
      } else {
        inner->flags |= SF_CAP;
      }
      inner->capno = atom->val;
    }
  } else {
    inner = node('=', 0, atom);
  }
  const int aflags = inner->flags;
  const int comb = combine_flags(qpref, aflags);
  // The group is dropped with its capture number, so no node in the tree will set it.
  if (m == 0 && n == 0) return node('=', 0, concat_of({}));
  // The low two bits hold the preference. There is a conflict when quantifier and contents both
  // have one and they differ, as in a non-greedy repetition of a greedy group.
  const bool conflict = (qpref & 3) != 0 && (aflags & 3) != 0 && (qpref & 3) != (aflags & 3);
  if (m == 1 && n == 1 && !conflict) {
    inner->flags = combine_flags(inner->flags, qpref);
    return inner;
  }
  // With nothing to capture or compare inside, the repetition as a whole is left to the automaton
  // as one plain node.
  if (!(aflags & (SF_CAP | SF_BACKR))) return node('=', comb, q);
  // Splits off the last iteration, the one whose text the capture reports. (x){2,5} becomes x{1,4}
  // without capture followed by one captured x, and (x)+ becomes x{0,} followed by (x). Contents
  // with back-references are excluded, since the automaton cannot check those in the skipped
  // copies.
  if (m > 0 && !(aflags & SF_BACKR)) {
    // With a count of one this point is reached only on a conflict of preference. No copies are
    // needed; the node just takes over the combined preference bits.
    if (m == 1 && n == 1) {
      inner->flags = (inner->flags & ~3) | (comb & 3);
      return inner;
    }
    Ast* copies = cs_.new_ast(AstOp::Repeat);
    copies->min = m - 1;
    copies->max = n == DUPINF ? DUPINF : n - 1;
    copies->pref = qpref;
    copies->kids.push_back(atom);
    Subre* head = node('=', comb & 3, copies);
    Subre* s = node('.', combine_flags(comb & 3, inner->flags), concat_of({copies, inner->frag}));
    s->kids = {head, inner};
    return s;
  }
  // What remains is a repetition that may run zero times or has back-references inside, so its
  // iterations have to be dissected one by one.
  Subre* it = node('*', comb, q);
  it->min = m;
  it->max = n;
  it->kids = {inner};
  return it;
}

}  // namespace

// The order matters: prefixes() may change cflags, and start() picks the lexical context from them
// and reads the first token, which the parser expects to find. If the prefixes are in error,
// cs.root is not set.
void parse_pattern(CompileState& cs, const chr* pattern, std::size_t len) {
  Lexer lex(cs, pattern, len);
  lex.prefixes();
  if (cs.err.bad()) return;
  lex.start();
  Parser p(cs, lex);
  cs.root = p.parse_alt(Tok::End, false);
}

// Needs the root left by a successful parse_pattern(). The returned pointer belongs to nodes,
// which the caller must keep for as long as the tree is in use.
Subre* build_tree(CompileState& cs, std::vector<std::unique_ptr<Subre>>& nodes) {
  TreeBuilder b(cs, nodes);
  return b.alt(cs.root);
}

}  // namespace are
