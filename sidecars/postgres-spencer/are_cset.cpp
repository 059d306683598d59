// Character sets: how literals under case folding, ranges, named classes,
// equivalence classes and collating-element names become sets of code points.
// Classification and case mapping come from the C library's wide-character
// functions in the process's locale, so the program decides (through its
// locale) how Unicode-aware classes and case folding are.
#include <cwctype>
#include <cstring>
#include <string>

#include "are_internal.h"

namespace are {

namespace {

// Resolves names through two tables and fills sets with ranges. class_contents either adds fixed
// ranges or lets scan_simple probe class_test up to MAX_SIMPLE, and then leaves the class number
// in cclass so that higher code points are tested when their colour is looked up. The low part is
// thus settled when the set is built and the rest later, so a locale change in between could make
// the two disagree.
struct CharName {
  const char* name;
  chr code;
};

// Several names may share a code. NUL has code 0, so success is told by the return value and not
// by the code.
const CharName kNames[] = {
    {"NUL", 0}, {"SOH", 1}, {"STX", 2}, {"ETX", 3}, {"EOT", 4}, {"ENQ", 5}, {"ACK", 6},
    {"BEL", 7}, {"alert", 7}, {"BS", 8}, {"backspace", 8}, {"HT", 9}, {"tab", 9},
    {"LF", 10}, {"newline", 10}, {"VT", 11}, {"vertical-tab", 11}, {"FF", 12},
    {"form-feed", 12}, {"CR", 13}, {"carriage-return", 13}, {"SO", 14}, {"SI", 15},
    {"DLE", 16}, {"DC1", 17}, {"DC2", 18}, {"DC3", 19}, {"DC4", 20}, {"NAK", 21},
    {"SYN", 22}, {"ETB", 23}, {"CAN", 24}, {"EM", 25}, {"SUB", 26}, {"ESC", 27},
    {"IS4", 28}, {"FS", 28}, {"IS3", 29}, {"GS", 29}, {"IS2", 30}, {"RS", 30},
    {"IS1", 31}, {"US", 31}, {"space", 32}, {"exclamation-mark", 33},
    {"quotation-mark", 34}, {"number-sign", 35}, {"dollar-sign", 36},
    {"percent-sign", 37}, {"ampersand", 38}, {"apostrophe", 39},
    {"left-parenthesis", 40}, {"right-parenthesis", 41}, {"asterisk", 42},
    {"plus-sign", 43}, {"comma", 44}, {"hyphen", 45}, {"hyphen-minus", 45},
    {"period", 46}, {"full-stop", 46}, {"slash", 47}, {"solidus", 47}, {"zero", 48},
    {"one", 49}, {"two", 50}, {"three", 51}, {"four", 52}, {"five", 53}, {"six", 54},
    {"seven", 55}, {"eight", 56}, {"nine", 57}, {"colon", 58}, {"semicolon", 59},
    {"less-than-sign", 60}, {"equals-sign", 61}, {"greater-than-sign", 62},
    {"question-mark", 63}, {"commercial-at", 64}, {"left-square-bracket", 91},
    {"backslash", 92}, {"reverse-solidus", 92}, {"right-square-bracket", 93},
    {"circumflex", 94}, {"circumflex-accent", 94}, {"underscore", 95},
    {"low-line", 95}, {"grave-accent", 96}, {"left-brace", 123},
    {"left-curly-bracket", 123}, {"vertical-line", 124}, {"right-brace", 125},
    {"right-curly-bracket", 125}, {"tilde", 126}, {"DEL", 127},
};

// named_class returns the index as the class number, so the order must follow the CC_ constants.
const char* const kClassNames[CC_COUNT] = {"alnum", "alpha", "ascii", "blank", "cntrl",
                                           "digit", "graph", "lower", "print", "punct",
                                           "space", "upper", "xdigit", "word"};

// wint_t is 32 bits here; code points past its range test false.
inline bool fits(chr c) { return c <= 0x10FFFF; }

// Adds every code point up to MAX_SIMPLE passing the test, as ranges.
void scan_simple(int cls, CharSet& out) {
  chr c = 0;
  while (c <= MAX_SIMPLE) {
    if (!class_test(cls, c)) {
      ++c;
      continue;
    }
    chr start = c;
    while (c <= MAX_SIMPLE && class_test(cls, c)) ++c;
    // c already stands one past the run: for the digits it stops at 58, and 48 to 57 is added.
    out.add(start, c - 1);
  }
}

}  // namespace

bool class_test(int cls, chr c) {
  if (!fits(c)) return false;
  const wint_t w = static_cast<wint_t>(c);
  switch (cls) {
    case CC_ALNUM: return std::iswalnum(w) != 0;
    case CC_ALPHA: return std::iswalpha(w) != 0;
    // Digits stop below 256 in every locale, so the class never holds a higher code point.
    case CC_DIGIT: return c < 256 && std::iswdigit(w) != 0;
    case CC_GRAPH: return std::iswgraph(w) != 0;
    case CC_LOWER: return std::iswlower(w) != 0;
    case CC_PRINT: return std::iswprint(w) != 0;
    case CC_PUNCT: return std::iswpunct(w) != 0;
    case CC_SPACE: return std::iswspace(w) != 0;
    case CC_UPPER: return std::iswupper(w) != 0;
    case CC_WORD: return c == '_' || std::iswalnum(w) != 0;
    // From here on the tests ignore the locale and must agree with the ranges written out in
    // class_contents.
    case CC_ASCII: return c <= 0x7F;
    case CC_BLANK: return c == ' ' || c == '\t';
    case CC_CNTRL: return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
    case CC_XDIGIT: return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    default: return false;
  }
}

// Values past 0x10FFFF come back unchanged, without asking the C library.
chr case_lower(chr c) { return fits(c) ? static_cast<chr>(std::towlower(static_cast<wint_t>(c))) : c; }
chr case_upper(chr c) { return fits(c) ? static_cast<chr>(std::towupper(static_cast<wint_t>(c))) : c; }

void case_variants(chr c, CharSet& out) {
  chr lo = case_lower(c);
  chr up = case_upper(c);
  out.add(lo);
  // A character without case, such as 7, has equal mappings and is added once.
  if (up != lo) out.add(up);
}

// On REG_ETOOBIG the set already holds the range and some of the case partners.
int range_set(chr a, chr b, bool icase, CharSet& out) {
  if (b < a) return REG_ERANGE;
  out.add(a, b);
  if (!icase) return REG_OKAY;
  // Allows as many added partners as the range has characters, up to 100000. With plain ASCII
  // mapping, a to z has room for 26 and adds exactly 26 capitals.
  std::uint64_t room = static_cast<std::uint64_t>(b) - a + 1;
  if (room > 100000) room = 100000;
  std::uint64_t used = 0;
  // The 64-bit counter lets the loop end even if b is the largest value a chr can hold.
  for (std::uint64_t c = a; c <= b; ++c) {
    const chr ch = static_cast<chr>(c);
    const chr lo = case_lower(ch);
    // Partners inside the range are already covered and do not count towards the limit.
    if (lo != ch && (lo < a || lo > b)) {
      if (++used > room) return REG_ETOOBIG;
      out.add(lo);
    }
    const chr up = case_upper(ch);
    if (up != ch && (up < a || up > b)) {
      if (++used > room) return REG_ETOOBIG;
      out.add(up);
    }
  }
  return REG_OKAY;
}

// The match is exact and case-sensitive, and out is untouched on failure.
bool lookup_char_name(const char* name, chr& out) {
  for (const CharName& n : kNames)
    if (std::strcmp(n.name, name) == 0) {
      out = n.code;
      return true;
    }
  return false;
}

int collating_element(const std::u32string& name, chr& out) {
  if (name.empty()) return REG_ECOLLATE;
  // A single character stands for itself, so any code point works without a table entry.
  if (name.size() == 1) {
    out = name[0];
    return REG_OKAY;
  }
  for (const CharName& n : kNames) {
    const std::size_t len = std::strlen(n.name);
    // Equal lengths keep name[i] in bounds and stop a mere prefix from matching.
    if (len != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < len && same; ++i)
      same = static_cast<chr>(static_cast<unsigned char>(n.name[i])) == name[i];
    if (same) {
      out = n.code;
      return REG_OKAY;
    }
  }
  return REG_ECOLLATE;
}

int named_class(const std::u32string& name) {
  for (int k = 0; k < CC_COUNT; ++k) {
    const std::size_t len = std::strlen(kClassNames[k]);
    if (len != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < len && same; ++i)
      same = static_cast<chr>(static_cast<unsigned char>(kClassNames[k][i])) == name[i];
    if (same) return k;
  }
  // is_test_class reads a negative number as no class.
  return -1;
}

void class_contents(int cls, bool icase, CharSet& out) {
  // Without case the two classes would each miss the other's letters, so both widen to all
  // letters.
  if (icase && (cls == CC_LOWER || cls == CC_UPPER)) cls = CC_ALPHA;
  switch (cls) {
    case CC_ASCII: out.add(0, 0x7F); return;
    case CC_BLANK: out.add('\t'); out.add(' '); return;
    case CC_CNTRL: out.add(0, 0x1F); out.add(0x7F, 0x9F); return;
    case CC_XDIGIT: out.add('0', '9'); out.add('a', 'f'); out.add('A', 'F'); return;
    default:
      scan_simple(cls, out);
      // Gives the set a column in the colour map, which decides membership above MAX_SIMPLE.
      out.cclass = cls;
      return;
  }
}

// Compares lower-case forms only, so characters that share just an upper-case form differ. A
// length of 0 compares equal.
bool compare_ignoring_case(const chr* a, const chr* b, std::size_t len) {
  for (std::size_t i = 0; i < len; ++i)
    if (a[i] != b[i] && case_lower(a[i]) != case_lower(b[i])) return false;
  return true;
}

}  // namespace are
