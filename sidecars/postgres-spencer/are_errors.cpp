// Error codes, names and messages of the ARE engine, and pg_regerror, which
// turns a code into its message (or a name into a code and back). Also the
// stack-depth guard that every recursive stage consults.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "are_internal.h"

namespace are {

namespace {

// The rows of this table serve pg_regerror in both directions, code to text and name to code, by
// linear scans that stop at a row with a negative code. Apart from that, stack_set_base records
// per thread where the stack stood and how much may be used, and stack_too_deep measures against
// that record, so the base has to be set before the guard can report anything.
struct ErrorRow {
  int code;
  const char* name;
  const char* message;
};

// The row with code -1 must stay last, since the scans have no other bound. A code without a row,
// such as 14, is reported as unknown.
const ErrorRow kErrors[] = {
    {0, "REG_OKAY", "no errors detected"},
    {1, "REG_NOMATCH", "failed to match"},
    {2, "REG_BADPAT", "invalid regexp (reg version 0.8)"},
    {3, "REG_ECOLLATE", "invalid collating element"},
    {4, "REG_ECTYPE", "invalid character class"},
    {5, "REG_EESCAPE", "invalid escape \\ sequence"},
    {6, "REG_ESUBREG", "invalid backreference number"},
    {7, "REG_EBRACK", "brackets [] not balanced"},
    {8, "REG_EPAREN", "parentheses () not balanced"},
    {9, "REG_EBRACE", "braces {} not balanced"},
    {10, "REG_BADBR", "invalid repetition count(s)"},
    {11, "REG_ERANGE", "invalid character range"},
    {12, "REG_ESPACE", "out of memory"},
    {13, "REG_BADRPT", "quantifier operand invalid"},
    {15, "REG_ASSERT", "\"cannot happen\" -- you found a bug"},
    {16, "REG_INVARG", "invalid argument to regex function"},
    {17, "REG_MIXED", "character widths of regex and string differ"},
    {18, "REG_BADOPT", "invalid embedded option"},
    {19, "REG_ETOOBIG", "regular expression is too complex"},
    {20, "REG_ECOLORS", "too many colors"},
    {-1, "", "oops"},
};

// Thread-local because every thread has its own stack.
thread_local const char* g_stack_base = nullptr;
thread_local std::size_t g_stack_limit = 0;

}  // namespace

// The first call on a thread fixes base and limit, and later calls change nothing. An unlimited or
// unreadable stack size counts as 8 MB and gives a limit of 4 MB; a 2 MB stack gives 1 MB.
void stack_set_base() {
  char here;
  if (g_stack_base == nullptr) {
    g_stack_base = &here;
    struct rlimit rl {};
    std::size_t total = 8u << 20;
    if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur > 0)
      total = static_cast<std::size_t>(rl.rlim_cur);
    // Half of the stack, and never more than 4 MB: the caller keeps the rest.
    g_stack_limit = total / 2;
    if (g_stack_limit > (4u << 20)) g_stack_limit = 4u << 20;
  }
}

// Takes the distance in whichever direction the stack grows. Without a base it answers false.
bool stack_too_deep() {
  char here;
  if (g_stack_base == nullptr) return false;
  const char* base = g_stack_base;
  std::size_t used = base > &here ? static_cast<std::size_t>(base - &here)
                                  : static_cast<std::size_t>(&here - base);
  return used > g_stack_limit;
}

// Returns the size the full text needs with its terminator, even when buf is too small, so a
// caller can measure first with size 0.
std::size_t pg_regerror(int errcode, const regex_t*, char* buf, std::size_t size) {
  std::string text;
  // Here buf is input as well as output: it holds a name and receives the code in decimal, or -1
  // if no row has that name.
  if (errcode == REG_ATOI) {
    const ErrorRow* row = kErrors;
    for (; row->code >= 0; ++row)
      if (buf != nullptr && std::strcmp(row->name, buf) == 0) break;
    text = std::to_string(row->code);
  } else if (errcode == REG_ITOA) {
    // The reverse direction reads a decimal code from buf: "7" becomes REG_EBRACK, and "14", which
    // has no row, becomes REG_14.
    int wanted = buf != nullptr ? std::atoi(buf) : 0;
    const ErrorRow* row = kErrors;
    for (; row->code >= 0; ++row)
      if (row->code == wanted) break;
    if (row->code >= 0) {
      text = row->name;
    } else {
      text = "REG_" + std::to_string(static_cast<unsigned>(wanted));
    }
  } else {
    const ErrorRow* row = kErrors;
    for (; row->code >= 0; ++row)
      if (row->code == errcode) break;
    if (row->code >= 0) {
      text = row->message;
    } else {
      char hex[32];
      std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(errcode));
      text = std::string("*** unknown regex error code 0x") + hex + " ***";
    }
  }
  if (size > 0 && buf != nullptr) {
    if (text.size() + 1 <= size) {
      std::memcpy(buf, text.c_str(), text.size() + 1);
    } else {
      // With size 5, REG_OKAY is cut to "REG_" plus the terminator, and the return value is still
      // 9.
      std::memcpy(buf, text.data(), size - 1);
      buf[size - 1] = '\0';
    }
  }
  return text.size() + 1;
}

}  // namespace are
