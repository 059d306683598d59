// Token stream of the ARE engine (see are_lex.cpp).
#pragma once

#include <string>

#include "are_internal.h"

namespace are {

enum class Tok : std::uint8_t {
  End, Plain, Digit, Backref, LParen, RParen, Bar, Star, Plus, Quest, LBrace, Comma, RBrace,
  Dot, Caret, Dollar, LBracket, RBracket, Range, CollEl, EClass, CClass, ClassSh, ClassCSh,
  WordStart, WordEnd, WordB, NotWordB, SubjBegin, SubjEnd, Lacon
};

class Lexer {
 public:
  Lexer(CompileState& cs, const chr* pattern, std::size_t len);

  // Directors and embedded options at the pattern's start; may change cflags.
  void prefixes();
  // Chooses the starting context from the options and reads the first token.
  void start();
  void next();

  Tok tok = Tok::End;
  chr val = 0;           // literal, digit value, group number, class code, lookaround kind
  bool flag = false;     // capturing / greedy / negated
  std::u32string name;   // element text of [. .] [= =] [: :]
  int groups_opened = 0; // maintained by the parser

  bool in_are() const { return (cs_.cflags & REG_ADVANCED) == REG_ADVANCED; }
  bool in_ere() const { return (cs_.cflags & REG_EXTENDED) != 0; }

 private:
  enum Ctx { C_ERE, C_BRE, C_QUOTE, C_EREBOUND, C_BREBOUND, C_BRACKET };

  bool more() const { return p_ < end_; }
  bool at(chr c) const { return p_ < end_ && *p_ == c; }
  bool at2(chr a, chr b) const { return end_ - p_ >= 2 && p_[0] == a && p_[1] == b; }
  void set(Tok t, chr v = 0, bool f = false) {
    tok = t;
    val = v;
    flag = f;
  }
  bool fail(int code);
  void skip_space_and_comments();
  void lex_ere();
  void lex_bre();
  void lex_bound();
  void lex_bracket();
  bool lex_element(Tok kind, chr terminator);
  // Escape after a backslash; `in_bracket` restricts the outcomes.
  void lex_escape(bool in_bracket);
  bool read_number(int base, int min_digits, int max_digits, chr& out);

  CompileState& cs_;
  const chr* p_;
  const chr* end_;
  const chr* pattern_start_;
  Ctx ctx_ = C_ERE;
  Tok prev_ = Tok::End;
  bool prev_was_start_ = true;
  bool bracket_start_ = false;
};

}  // namespace are
