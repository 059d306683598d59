// The lexer: turns the pattern's code points into tokens for the parser, in
// one of the contexts ARE/ERE, BRE, literal, bound and bracket. It also reads
// the directors (***: ***= ***?) and embedded options at the pattern's start,
// records facts about the pattern in the info bits, and stops at the first
// error by returning the end token from then on.
#include <cwctype>

#include "are_lex.h"

namespace are {

namespace {

// The range check comes first so that only Unicode values reach the wide-character functions,
// whose answers depend on the current C locale.
bool is_alpha(chr c) { return c <= 0x10FFFF && std::iswalpha(static_cast<wint_t>(c)) != 0; }
bool is_space(chr c) { return c <= 0x10FFFF && std::iswspace(static_cast<wint_t>(c)) != 0; }
bool is_ascii_alnum(chr c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
int digit_value(chr c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  // 99 lies above both bases in use, 8 and 16, so read_number stops at such a character.
  return 99;
}

}  // namespace

// Only pointers into the pattern are kept, so the caller's array must outlive the lexer.
Lexer::Lexer(CompileState& cs, const chr* pattern, std::size_t len)
    : cs_(cs), p_(pattern), end_(pattern + len), pattern_start_(pattern) {}

// Moving p_ to the end leaves nothing more to read, and the sink keeps the first code if several
// are reported. The false result lets callers write return fail(...).
bool Lexer::fail(int code) {
  cs_.err.fail(code);
  set(Tok::End);
  p_ = end_;
  return false;
}

// Has to run before start(), which picks the lexing context from the flags changed here. With
// REG_QUOTE already set the pattern is literal, so a leading *** is ordinary text.
void Lexer::prefixes() {
  if (cs_.cflags & REG_QUOTE) return;
  if (end_ - p_ >= 4 && p_[0] == '*' && p_[1] == '*' && p_[2] == '*') {
    const chr c = p_[3];
    if (c == ':') {
      cs_.info |= REG_UNONPOSIX;
      cs_.cflags |= REG_ADVANCED;
      p_ += 4;
    } else if (c == '=') {
      // The rest of the pattern is literal text, so ***=a.b looks for the three characters a.b.
      // Returning here also keeps a following (?i) from being read as options.
      cs_.info |= REG_UNONPOSIX;
      cs_.cflags |= REG_QUOTE;
      cs_.cflags &= ~(REG_ADVANCED | REG_EXPANDED | REG_NEWLINE);
      p_ += 4;
      return;
    } else if (c == '?') {
      fail(REG_BADPAT);
      return;
    } else {
      fail(REG_BADRPT);
      return;
    }
  }
  // REG_ADVANCED consists of several bits, so the whole mask is compared; plain ERE has only some
  // of them.
  if ((cs_.cflags & REG_ADVANCED) != REG_ADVANCED) return;
  // The letter test tells options such as (?i) from (?: and the lookaround openers, which are left
  // for lex_ere.
  if (end_ - p_ >= 3 && p_[0] == '(' && p_[1] == '?' && is_alpha(p_[2])) {
    cs_.info |= REG_UNONPOSIX;
    p_ += 2;
    // Letters are applied from left to right and a later one wins: (?ic) ends case-sensitive,
    // (?ci) ignores case.
    for (; more() && is_alpha(*p_); ++p_) {
      int& f = cs_.cflags;
      switch (*p_) {
        case 'b': f &= ~(REG_ADVANCED | REG_QUOTE); break;
        case 'c': f &= ~REG_ICASE; break;
        case 'e': f |= REG_EXTENDED; f &= ~(REG_ADVF | REG_QUOTE); break;
        case 'i': f |= REG_ICASE; break;
        case 'm': case 'n': f |= REG_NEWLINE; break;
        // p and w each set one of the two newline flags and clear the other, while n and m set
        // both and s clears both.
        case 'p': f |= REG_NLSTOP; f &= ~REG_NLANCH; break;
        case 'q': f |= REG_QUOTE; f &= ~REG_ADVANCED; break;
        case 's': f &= ~REG_NEWLINE; break;
        case 't': f &= ~REG_EXPANDED; break;
        case 'w': f &= ~REG_NLSTOP; f |= REG_NLANCH; break;
        case 'x': f |= REG_EXPANDED; break;
        default: fail(REG_BADOPT); return;
      }
    }
    if (!at(')')) {
      fail(REG_BADOPT);
      return;
    }
    ++p_;
    // Done after the loop so that the order of the letters does not matter: (?qx) and (?xq) give
    // the same flags.
    if (cs_.cflags & REG_QUOTE) cs_.cflags &= ~(REG_EXPANDED | REG_NEWLINE);
  }
}

void Lexer::start() {
  if (cs_.err.bad()) {
    set(Tok::End);
    return;
  }
  if (cs_.cflags & REG_QUOTE) {
    ctx_ = C_QUOTE;
  } else if (cs_.cflags & REG_EXTENDED) {
    ctx_ = C_ERE;
  } else {
    ctx_ = C_BRE;
  }
  prev_ = Tok::End;
  // Tells the first next() that nothing has been delivered yet, which is where REG_BOSONLY takes
  // effect.
  prev_was_start_ = true;
  next();
}

// Loops because white space and comments may alternate. A comment runs through its newline, or to
// the pattern's end if there is none.
void Lexer::skip_space_and_comments() {
  for (;;) {
    bool skipped = false;
    while (more() && is_space(*p_)) {
      ++p_;
      skipped = true;
    }
    if (more() && *p_ == '#') {
      while (more() && *p_ != '\n') ++p_;
      if (more()) ++p_;
      skipped = true;
    }
    if (!skipped) return;
    cs_.info |= REG_UNONPOSIX;
  }
}

void Lexer::next() {
  if (cs_.err.bad()) {
    set(Tok::End);
    return;
  }
  const bool was_start = prev_was_start_;
  prev_ = tok;
  prev_was_start_ = false;
  // This token is made up from the flag and consumes no input; the pattern's first character is
  // read by the following call.
  if (was_start && (cs_.cflags & REG_BOSONLY)) {
    set(Tok::SubjBegin);
    return;
  }
  // Brackets and literal patterns are left out, since a space or # there is an ordinary character.
  if ((cs_.cflags & REG_EXPANDED) &&
      (ctx_ == C_ERE || ctx_ == C_BRE || ctx_ == C_EREBOUND || ctx_ == C_BREBOUND))
    skip_space_and_comments();
  // Running out of input is a normal end only outside bounds and brackets; an open one is reported
  // as an unclosed brace or bracket.
  if (!more()) {
    switch (ctx_) {
      case C_ERE: case C_BRE: case C_QUOTE: set(Tok::End); return;
      case C_EREBOUND: case C_BREBOUND: fail(REG_EBRACE); return;
      default: fail(REG_EBRACK); return;
    }
  }
  switch (ctx_) {
    case C_QUOTE: set(Tok::Plain, *p_++); return;
    case C_ERE: lex_ere(); return;
    case C_BRE: lex_bre(); return;
    case C_EREBOUND: case C_BREBOUND: lex_bound(); return;
    case C_BRACKET: lex_bracket(); return;
  }
}

void Lexer::lex_ere() {
  const chr c = *p_++;
  switch (c) {
    case '$': set(Tok::Dollar); return;
    case '^': set(Tok::Caret); return;
    case '.': set(Tok::Dot); return;
    case '|': set(Tok::Bar); return;
    case '(':
      // In plain ERE this test fails, and the parenthesis is an ordinary capturing one.
      if (in_are() && at('?')) {
        ++p_;
        if (!more()) {
          fail(REG_BADRPT);
          return;
        }
        const chr d = *p_++;
        cs_.info |= REG_UNONPOSIX;
        if (d == ':') {
          set(Tok::LParen, 0, false);
          return;
        }
        if (d == '=' || d == '!') {
          cs_.info |= REG_ULOOKAROUND;
          set(Tok::Lacon, d == '=' ? LACON_POS_AHEAD : LACON_NEG_AHEAD);
          return;
        }
        // Anything but = or ! after (?< falls through to REG_BADRPT below.
        if (d == '<' && (at('=') || at('!'))) {
          const chr e = *p_++;
          cs_.info |= REG_ULOOKAROUND;
          set(Tok::Lacon, e == '=' ? LACON_POS_BEHIND : LACON_NEG_BEHIND);
          return;
        }
        if (d == '#') {
          while (more() && *p_ != ')') ++p_;
          if (more()) ++p_;
          // A comment is no token: read on, keeping the previous token.
          const Tok keep = prev_;
          // next() copies tok into prev_, so tok must hold the earlier token again; otherwise
          // checks on the previous token would go wrong after a comment.
          tok = keep;
          next();
          prev_ = keep;
          return;
        }
        fail(REG_BADRPT);
        return;
      }
      set(Tok::LParen, 0, true);
      return;
    case ')':
      if (prev_ == Tok::LParen) cs_.info |= REG_UUNSPEC;
      set(Tok::RParen);
      return;
    case '*': case '+': case '?': {
      bool greedy = true;
      if (in_are() && at('?')) {
        ++p_;
        greedy = false;
        cs_.info |= REG_UNONPOSIX;
      }
      set(c == '*' ? Tok::Star : c == '+' ? Tok::Plus : Tok::Quest, 0, greedy);
      return;
    }
    // Only a brace followed by a digit opens a bound: a{2} does, while a{x has a literal brace.
    // The digit is only looked at and is left for lex_bound.
    case '{': {
      const chr* save = p_;
      if (cs_.cflags & REG_EXPANDED) skip_space_and_comments();
      if (more() && *p_ >= '0' && *p_ <= '9') {
        cs_.info |= REG_UBOUNDS;
        ctx_ = C_EREBOUND;
        set(Tok::LBrace);
        return;
      }
      p_ = save;
      cs_.info |= REG_UBRACES | REG_UUNSPEC;
      set(Tok::Plain, '{');
      return;
    }
    case '[': {
      // [[:<:]] and [[:>:]] are word boundaries, not sets, so they must be caught before the
      // bracket context is entered. The first [ is already consumed, which leaves six characters
      // to compare.
      if (end_ - p_ >= 6 && p_[0] == '[' && p_[1] == ':' && (p_[2] == '<' || p_[2] == '>') &&
          p_[3] == ':' && p_[4] == ']' && p_[5] == ']') {
        const bool begin = p_[2] == '<';
        p_ += 6;
        cs_.info |= REG_UNONPOSIX;
        set(begin ? Tok::WordStart : Tok::WordEnd);
        return;
      }
      bool negated = false;
      if (at('^')) {
        ++p_;
        negated = true;
      }
      ctx_ = C_BRACKET;
      // Set after a ^ has been skipped, so that ] is a literal member in both []a] and [^]a].
      bracket_start_ = true;
      set(Tok::LBracket, 0, negated);
      return;
    }
    case '\\':
      if (!more()) {
        fail(REG_EESCAPE);
        return;
      }
      if (in_are()) {
        lex_escape(false);
        return;
      }
      {
        const chr d = *p_++;
        if (is_ascii_alnum(d)) cs_.info |= REG_UBSALNUM | REG_UUNSPEC;
        set(Tok::Plain, d);
      }
      return;
    default: set(Tok::Plain, c); return;
  }
}

void Lexer::lex_bre() {
  const chr c = *p_++;
  switch (c) {
    // In a BRE, $ is an anchor only at the pattern's end or right before \); in a$b it is a
    // literal.
    case '$':
      if (!more()) {
        set(Tok::Dollar);
        return;
      }
      if (at2('\\', ')')) {
        cs_.info |= REG_UUNSPEC;
        set(Tok::Dollar);
        return;
      }
      set(Tok::Plain, '$');
      return;
    case '^':
      // Either the character is the pattern's very first, or no token has come before it. After \(
      // the caret is an anchor as well; elsewhere it is a literal.
      if (p_ - 1 == pattern_start_ || prev_ == Tok::End) {
        set(Tok::Caret);
        return;
      }
      if (prev_ == Tok::LParen) {
        cs_.info |= REG_UUNSPEC;
        set(Tok::Caret);
        return;
      }
      set(Tok::Plain, '^');
      return;
    case '*':
      // With nothing before it to repeat, the star is a literal, as in *a, \(*a\) and ^*a.
      if (prev_ == Tok::End || prev_ == Tok::LParen || prev_ == Tok::Caret) {
        set(Tok::Plain, '*');
        return;
      }
      set(Tok::Star, 0, true);
      return;
    case '.': set(Tok::Dot); return;
    case '[':
      // Steps back so that lex_ere reads the bracket again; its bracket handling serves both
      // syntaxes.
      --p_;
      lex_ere();
      return;
    case '\\': {
      if (!more()) {
        fail(REG_EESCAPE);
        return;
      }
      const chr d = *p_++;
      switch (d) {
        case '(': set(Tok::LParen, 0, true); return;
        case ')': set(Tok::RParen); return;
        case '<': cs_.info |= REG_UNONPOSIX; set(Tok::WordStart); return;
        case '>': cs_.info |= REG_UNONPOSIX; set(Tok::WordEnd); return;
        case '{':
          cs_.info |= REG_UBOUNDS;
          ctx_ = C_BREBOUND;
          set(Tok::LBrace);
          return;
        default:
          // Only one digit is taken here, so \10 is a back-reference to group 1 followed by a
          // plain 0.
          if (d >= '1' && d <= '9') {
            cs_.info |= REG_UBACKREF;
            set(Tok::Backref, d - '0');
            return;
          }
          if (is_ascii_alnum(d)) cs_.info |= REG_UBSALNUM | REG_UUNSPEC;
          set(Tok::Plain, d);
          return;
      }
    }
    default: set(Tok::Plain, c); return;
  }
}

// Digits are delivered one at a time and the number is left to the reader of the tokens: {12,}
// gives 1, 2, a comma and the closing brace.
void Lexer::lex_bound() {
  const chr c = *p_++;
  if (c >= '0' && c <= '9') {
    set(Tok::Digit, c - '0');
    return;
  }
  if (c == ',') {
    set(Tok::Comma);
    return;
  }
  // The context is restored before the token is delivered, so the next call lexes ordinary pattern
  // text. In an ARE a following ? makes the bound non-greedy.
  if (ctx_ == C_EREBOUND && c == '}') {
    ctx_ = C_ERE;
    if (in_are() && at('?')) {
      ++p_;
      cs_.info |= REG_UNONPOSIX;
      set(Tok::RBrace, 0, false);
      return;
    }
    set(Tok::RBrace, 0, true);
    return;
  }
  if (ctx_ == C_BREBOUND && c == '\\' && at('}')) {
    ++p_;
    ctx_ = C_BRE;
    set(Tok::RBrace, 0, true);
    return;
  }
  fail(REG_BADBR);
}

// Collects the text of [:name:], [=x=] or [.x.] in name, the opener being already consumed. Only
// the terminator directly followed by ] ends it; a terminator alone is kept as part of the name.
// Without such an end it fails with REG_EBRACK.
bool Lexer::lex_element(Tok kind, chr terminator) {
  name.clear();
  for (;;) {
    if (!more()) return fail(REG_EBRACK);
    if (end_ - p_ >= 2 && p_[0] == terminator && p_[1] == ']') {
      p_ += 2;
      set(kind);
      return true;
    }
    name.push_back(*p_++);
  }
}

void Lexer::lex_bracket() {
  const bool first = bracket_start_;
  bracket_start_ = false;
  const chr c = *p_++;
  switch (c) {
    case ']':
      if (first) {
        set(Tok::Plain, ']');
        return;
      }
      // ERE and BRE share the bracket context, so the context to return to is derived from the
      // flags.
      ctx_ = (cs_.cflags & REG_EXTENDED) ? C_ERE : C_BRE;
      set(Tok::RBracket);
      return;
    case '-':
      // A hyphen standing first or last is a literal, as in [-a] and [a-]; between members it
      // marks a range.
      if (first || at(']')) {
        set(Tok::Plain, '-');
        return;
      }
      set(Tok::Range);
      return;
    case '[':
      if (!more()) {
        fail(REG_EBRACK);
        return;
      }
      if (*p_ == '=' || *p_ == ':') {
        const chr kind = *p_++;
        cs_.info |= REG_ULOCALE;
        lex_element(kind == '=' ? Tok::EClass : Tok::CClass, kind);
        return;
      }
      if (*p_ == '.') {
        ++p_;
        lex_element(Tok::CollEl, '.');
        return;
      }
      set(Tok::Plain, '[');
      return;
    case '\\':
      // Escapes work inside brackets only in AREs. Otherwise the backslash is an ordinary member,
      // so an ERE's [\n] holds a backslash and the letter n.
      if (in_are()) {
        cs_.info |= REG_UBBS | REG_UNONPOSIX;
        if (!more()) {
          fail(REG_EESCAPE);
          return;
        }
        lex_escape(true);
        return;
      }
      cs_.info |= REG_UBBS;
      set(Tok::Plain, '\\');
      return;
    default: set(Tok::Plain, c); return;
  }
}

// Reads as many digits as it finds, up to max_digits, and stops without consuming the first other
// character. On too few digits or a value above CHR_MAX it fails and leaves out unset.
bool Lexer::read_number(int base, int min_digits, int max_digits, chr& out) {
  std::uint64_t v = 0;
  int n = 0;
  while (n < max_digits && more()) {
    const int d = digit_value(*p_);
    if (d >= base) break;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (v > 0xFFFFFFFFull) v = 0x100000000ull;  // stays "too big" without overflowing
    ++p_;
    ++n;
  }
  if (n < min_digits) return fail(REG_EESCAPE);
  if (v > CHR_MAX) return fail(REG_EESCAPE);
  out = static_cast<chr>(v);
  return true;
}

// Reads a character at once, so callers must have checked that one follows the backslash.
void Lexer::lex_escape(bool in_bracket) {
  const chr c = *p_++;
  // A backslash before anything but an ASCII letter or digit just makes that character literal.
  if (!is_ascii_alnum(c)) {
    set(Tok::Plain, c);
    return;
  }
  cs_.info |= REG_UNONPOSIX;
  chr v = 0;
  switch (c) {
    case 'a': {
      chr x = 7;
      lookup_char_name("alert", x);
      set(Tok::Plain, x);
      return;
    }
    // \b is the backspace character; the word boundary escapes are \y, \m and \M further down.
    case 'b': set(Tok::Plain, 8); return;
    case 'B': set(Tok::Plain, '\\'); return;
    // Keeps the low five bits of the next character: \cA is 0x41 & 0x1F = 1.
    case 'c':
      cs_.info |= REG_UUNPORT;
      if (!more()) {
        fail(REG_EESCAPE);
        return;
      }
      set(Tok::Plain, *p_++ & 0x1F);
      return;
    case 'e': {
      cs_.info |= REG_UUNPORT;
      chr x = 27;
      lookup_char_name("ESC", x);
      set(Tok::Plain, x);
      return;
    }
    case 'f': set(Tok::Plain, 12); return;
    case 'n': set(Tok::Plain, 10); return;
    case 'r': set(Tok::Plain, 13); return;
    case 't': set(Tok::Plain, 9); return;
    case 'v': set(Tok::Plain, 11); return;
    case 'u':
      if (read_number(16, 4, 4, v)) set(Tok::Plain, v);
      return;
    case 'U':
      if (read_number(16, 8, 8, v)) set(Tok::Plain, v);
      return;
    case 'x':
      cs_.info |= REG_UUNPORT;
      if (read_number(16, 1, 255, v)) set(Tok::Plain, v);
      return;
    case 'd': case 's': case 'w': case 'D': case 'S': case 'W': {
      cs_.info |= REG_ULOCALE;
      // Setting bit 0x20 turns an ASCII capital into its small letter, so 'D' (0x44) becomes 'd'
      // (0x64). A capital escape selects the complement token for the same class.
      const chr lower = c | 0x20;
      const int cls = lower == 'd' ? CC_DIGIT : lower == 's' ? CC_SPACE : CC_WORD;
      set(c == lower ? Tok::ClassSh : Tok::ClassCSh, static_cast<chr>(cls));
      return;
    }
    default: break;
  }
  if (c >= '0' && c <= '9') {
    const chr* digits = p_ - 1;
    if (c != '0') {
      // Decimal first: a back-reference when it is one digit or names a group
      // opened so far.
      std::uint64_t n = 0;
      int count = 0;
      const chr* q = digits;
      while (q < end_ && count < 255 && *q >= '0' && *q <= '9') {
        n = n * 10 + (*q - '0');
        // The cap stops n from overflowing on long digit strings and is still far above any
        // plausible group number.
        if (n > 1000000000ull) n = 1000000000ull;
        ++q;
        ++count;
      }
      // With 12 groups opened, \12 is a back-reference; with three it is octal 12, character 10. A
      // single digit other than 0 always counts as a reference outside brackets. The lexer only
      // reads groups_opened, so whoever drives it must update that count before asking for the
      // next token.
      if (!in_bracket && (count == 1 || (n >= 1 && n <= static_cast<std::uint64_t>(groups_opened)))) {
        p_ = q;
        cs_.info |= REG_UBACKREF;
        set(Tok::Backref, static_cast<chr>(n));
        return;
      }
    }
    // Octal: up to three digits, the first included; a value past 255 gives
    // its last digit back.
    cs_.info |= REG_UUNPORT;
    p_ = digits;
    const chr* before = p_;
    if (!read_number(8, 0, 3, v)) return;
    // \400 reads as 256, which is too big: the last digit is put back and v becomes 32, so the
    // result is character 32 followed by a plain 0.
    if (v > 255) {
      --p_;
      v /= 8;
    }
    // read_number was allowed to find no digit at all, so that case is caught here, for example \8
    // inside a bracket.
    if (p_ == before) {
      fail(REG_EESCAPE);
      return;
    }
    set(Tok::Plain, v);
    return;
  }
  // The escapes below match positions, not characters, so they cannot be members of a set.
  if (in_bracket) {
    fail(REG_EESCAPE);
    return;
  }
  switch (c) {
    case 'A': set(Tok::SubjBegin); return;
    case 'Z': set(Tok::SubjEnd); return;
    case 'm': set(Tok::WordStart); return;
    case 'M': set(Tok::WordEnd); return;
    case 'y': set(Tok::WordB); return;
    case 'Y': set(Tok::NotWordB); return;
    default: fail(REG_EESCAPE); return;
  }
}

}  // namespace are
