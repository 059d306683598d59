// Public interface of the advanced regular-expression (ARE) engine: Spencer's
// ARE syntax (with ERE and BRE as subsets) compiled from 32-bit code points
// into coloured automata plus a subexpression tree, and executed on
// code-point arrays. The names and numeric values follow the classic
// regex.h interface so that callers written for it read the same.
#pragma once

#include <cstddef>
#include <cstdint>

namespace are {

using chr = std::uint32_t;
using regoff_t = std::int64_t;

// Compile options.
constexpr int REG_BASIC = 0;
constexpr int REG_EXTENDED = 0x1;
constexpr int REG_ADVF = 0x2;
constexpr int REG_ADVANCED = 0x3;
constexpr int REG_QUOTE = 0x4;
constexpr int REG_ICASE = 0x8;
constexpr int REG_NOSUB = 0x10;
constexpr int REG_EXPANDED = 0x20;
constexpr int REG_NLSTOP = 0x40;
constexpr int REG_NLANCH = 0x80;
constexpr int REG_NEWLINE = 0xC0;
constexpr int REG_PEND = 0x100;
constexpr int REG_EXPECT = 0x200;
constexpr int REG_BOSONLY = 0x400;

// Execution flags.
constexpr int REG_NOTBOL = 0x1;
constexpr int REG_NOTEOL = 0x2;
constexpr int REG_SMALL = 0x20;

// Info bits.
constexpr std::uint64_t REG_UBACKREF = 0x1;
constexpr std::uint64_t REG_ULOOKAROUND = 0x2;
constexpr std::uint64_t REG_UBOUNDS = 0x4;
constexpr std::uint64_t REG_UBRACES = 0x8;
constexpr std::uint64_t REG_UBSALNUM = 0x10;
constexpr std::uint64_t REG_UPBOTCH = 0x20;
constexpr std::uint64_t REG_UBBS = 0x40;
constexpr std::uint64_t REG_UNONPOSIX = 0x80;
constexpr std::uint64_t REG_UUNSPEC = 0x100;
constexpr std::uint64_t REG_UUNPORT = 0x200;
constexpr std::uint64_t REG_ULOCALE = 0x400;
constexpr std::uint64_t REG_UEMPTYMATCH = 0x800;
constexpr std::uint64_t REG_UIMPOSSIBLE = 0x1000;
constexpr std::uint64_t REG_USHORTEST = 0x2000;

// Result codes.
constexpr int REG_OKAY = 0;
constexpr int REG_NOMATCH = 1;
constexpr int REG_BADPAT = 2;
constexpr int REG_ECOLLATE = 3;
constexpr int REG_ECTYPE = 4;
constexpr int REG_EESCAPE = 5;
constexpr int REG_ESUBREG = 6;
constexpr int REG_EBRACK = 7;
constexpr int REG_EPAREN = 8;
constexpr int REG_EBRACE = 9;
constexpr int REG_BADBR = 10;
constexpr int REG_ERANGE = 11;
constexpr int REG_ESPACE = 12;
constexpr int REG_BADRPT = 13;
constexpr int REG_ASSERT = 15;
constexpr int REG_INVARG = 16;
constexpr int REG_MIXED = 17;
constexpr int REG_BADOPT = 18;
constexpr int REG_ETOOBIG = 19;
constexpr int REG_ECOLORS = 20;
constexpr int REG_ATOI = 101;
constexpr int REG_ITOA = 102;

constexpr int REMAGIC = 0xFED7;

struct Internals;
struct regex_t;

struct RegexOps {
  void (*free_internals)(regex_t*);
  bool (*stack_too_deep)();
};

struct regex_t {
  int re_magic = 0;
  std::size_t re_nsub = 0;
  std::uint64_t re_info = 0;
  int re_csize = 0;
  unsigned re_collation = 0;
  Internals* re_guts = nullptr;
  const RegexOps* re_fns = nullptr;
};

struct regmatch_t {
  regoff_t rm_so;
  regoff_t rm_eo;
};

// Match details, filled only under REG_EXPECT.
struct rm_detail_t {
  regmatch_t rm_extend;
};

int pg_regcomp(regex_t* re, const chr* pattern, std::size_t len, int flags, unsigned collation);
int pg_regexec(regex_t* re, const chr* subject, std::size_t len, std::size_t search_start,
               rm_detail_t* details, std::size_t nmatch, regmatch_t pmatch[], int flags);
void pg_regfree(regex_t* re);
std::size_t pg_regerror(int errcode, const regex_t* re, char* buf, std::size_t size);
void pg_set_regex_collation(unsigned collation);

// DFAs built by one execution, kept for the next execution of the same
// compiled pattern (the find-all loop runs many on one subject). A cache
// serves one compiled pattern and one thread.
struct ExecCache;
ExecCache* pg_regexec_cache_new();
void pg_regexec_cache_free(ExecCache* cache);
int pg_regexec_cached(regex_t* re, const chr* subject, std::size_t len, std::size_t search_start,
                      rm_detail_t* details, std::size_t nmatch, regmatch_t pmatch[], int flags, ExecCache* cache);

}  // namespace are
