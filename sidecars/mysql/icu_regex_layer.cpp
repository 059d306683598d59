/*
 * Compiles patterns and runs searches and replacements through ICU, turning UTF-8 into UTF-16 on
 * the way in and ICU's unit positions into byte offsets on the way out. A compiled handle goes to
 * find_matches or replace_all, which set the subject on it and step through matches with
 * uregex_findNext, so the handle carries search state from call to call. Searches return a heap
 * table read through the getters and released together with its count. The exported search and
 * replace functions are wrappers that drop the failure code and set no limit.
 */
#include "icu_regex_layer.h"

#include <stdlib.h>
#include <string.h>

#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utypes.h>

#include <vector>

#include "tavelbrook/result_limits.h"

namespace {

struct Utf16 {
  UChar* units = nullptr;
  int32_t length = 0;
};

// A UTF-8 string of n bytes never needs more than n UTF-16 units; 2n+1 leaves
// room to spare. ICU refuses ill-formed UTF-8 here.
bool to_utf16(const char* s, Utf16& out) {
  // The length is taken up to the first NUL, so a caller whose data may hold one has to check
  // before calling.
  const size_t n = strlen(s);
  auto* buf = static_cast<UChar*>(malloc((2 * n + 1) * sizeof(UChar)));
  if (buf == nullptr) return false;
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(buf, static_cast<int32_t>(2 * n + 1), &length, s, -1, &status);
  if (U_FAILURE(status)) {
    free(buf);
    // Resetting the pair leaves units null, so a caller may free it whether or not the conversion
    // worked.
    out = {};
    return false;
  }
  out = {buf, length};
  return true;
}

char* empty_string() { return strdup(""); }

// Three bytes per unit are enough: a single unit needs at most 3 bytes in UTF-8, and a surrogate
// pair needs 4 for its two units. Failures and empty input also give a fresh heap string, so the
// result is released with free() in the same way.
char* to_utf8(const UChar* units, int32_t n) {
  if (units == nullptr || n <= 0) return empty_string();
  auto* buf = static_cast<char*>(malloc(3 * static_cast<size_t>(n) + 1));
  if (buf == nullptr) return empty_string();
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(buf, 3 * n + 1, nullptr, units, n, &status);
  if (U_FAILURE(status)) {
    free(buf);
    return empty_string();
  }
  return buf;
}

// The byte offset of the character that holds UTF-16 unit k (a four-byte
// character covers two units; any k past the end gives the byte length),
// found by walking the text from the unit asked for last. Matches come in
// order, so the walk is one pass over the text; a group before the last
// position (inside a look-behind) walks back the few characters between. A
// table of every unit's offset would be four bytes per unit, written into
// memory new to the process on every request.
class ByteOffsets {
 public:
  explicit ByteOffsets(const char* s) : s_(reinterpret_cast<const unsigned char*>(s)) {}

  // In "a€😀b" the characters start at bytes 0, 1, 4 and 8 and at units 0, 1, 2 and 4. at(3) steps
  // over "a" and "€" to unit 2, byte 4, and stops there because unit 3 is the second half of the
  // emoji; at(4) then gives 8. A negative k, ICU's mark for a group that took no part, gives -1.
  int32_t at(int32_t k) {
    if (k < 0) return -1;
    while (unit_ > k) {
      // Going back, continuation bytes (10xxxxxx) are skipped until a lead byte is found, and that
      // byte tells how many units to take off. unit_ and byte_ must change together, since the
      // next call starts from them.
      int32_t start = byte_ - 1;
      while (start > 0 && (s_[start] & 0xC0) == 0x80) --start;
      unit_ -= units(length(s_[start]));
      byte_ = start;
    }
    while (unit_ < k && s_[byte_] != 0) {
      const int32_t len = length(s_[byte_]);
      if (unit_ + units(len) > k) break;  // k is the second unit of this character
      unit_ += units(len);
      // Checking for the NUL at each byte keeps the walk from passing the end of the string.
      for (int32_t n = 0; n < len && s_[byte_] != 0; ++n) ++byte_;
    }
    return byte_;
  }

 private:
  static int32_t length(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
  }
  // Only four-byte characters lie above U+FFFF and so take a surrogate pair.
  static int32_t units(int32_t len) { return len == 4 ? 2 : 1; }

  const unsigned char* s_;
  int32_t unit_ = 0;
  int32_t byte_ = 0;
};

// Frees what the records point to but not the array itself, because the records may sit in a
// vector or in the table handed to the caller.
void free_contents(MatchRecord* records, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    free(records[i].text);
    free(records[i].groups);
  }
}

void fail(char** error, const char* text) {
  if (error != nullptr) *error = strdup(text);
}

}  // namespace

namespace tb::mysql {

MatchRecord* find_matches(URegularExpression* re, const char* subject, int32_t* count,
                          UErrorCode* failure, const char** limit) {
  *count = 0;
  if (limit != nullptr) *limit = nullptr;
  *failure = U_ZERO_ERROR;
  if (re == nullptr || subject == nullptr) {
    *failure = U_ILLEGAL_ARGUMENT_ERROR;
    return nullptr;
  }
  Utf16 text;
  if (!to_utf16(subject, text)) {
    *failure = U_INVALID_CHAR_FOUND;
    return nullptr;
  }
  UErrorCode status = U_ZERO_ERROR;
  // ICU keeps a pointer to these units instead of copying them, so they must stay allocated until
  // the search loop is over.
  uregex_setText(re, text.units, text.length, &status);
  if (U_FAILURE(status)) {
    free(text.units);
    *failure = status;
    return nullptr;
  }
  status = U_ZERO_ERROR;
  int32_t groups = uregex_groupCount(re, &status);
  if (U_FAILURE(status)) groups = 0;
  ByteOffsets offsets(subject);

  std::vector<MatchRecord> records;
  status = U_ZERO_ERROR;
  while (uregex_findNext(re, &status) && U_SUCCESS(status)) {
    UErrorCode st = U_ZERO_ERROR;
    const int32_t start16 = uregex_start(re, 0, &st);
    const int32_t end16 = uregex_end(re, 0, &st);
    if (U_FAILURE(st)) {
      status = st;
      break;
    }
    // Zeroing the record leaves groups null for a pattern without captures, which free() accepts
    // later.
    MatchRecord rec{};
    rec.start = offsets.at(start16);
    rec.end = offsets.at(end16);
    const int32_t len = end16 - start16;
    auto* copy = static_cast<UChar*>(malloc((static_cast<size_t>(len) + 1) * sizeof(UChar)));
    if (copy != nullptr) {
      u_strncpy(copy, text.units + start16, len);
      copy[len] = 0;
    }
    rec.text = to_utf8(copy, len);
    free(copy);
    rec.group_count = groups;
    if (groups > 0) {
      rec.groups = static_cast<GroupRecord*>(calloc(static_cast<size_t>(groups), sizeof(GroupRecord)));
      if (rec.groups == nullptr) {
        // This record is not in the vector yet, so free_contents would miss its text. The matches
        // already collected are still returned, along with the failure.
        free(rec.text);
        status = U_MEMORY_ALLOCATION_ERROR;
        break;
      }
      for (int32_t g = 1; g <= groups; ++g) {
        UErrorCode gs = U_ZERO_ERROR;
        const int32_t gs16 = uregex_start(re, g, &gs);
        const int32_t ge16 = uregex_end(re, g, &gs);
        // ICU numbers groups from 1 and the array from 0, so group 1 goes to slot 0.
        GroupRecord& gr = rec.groups[g - 1];
        if (U_FAILURE(gs) || gs16 < 0 || ge16 < 0) {
          gr = {-1, -1, 0};
        } else {
          gr = {offsets.at(gs16), offsets.at(ge16), 1};
        }
      }
    }
    // The record is stored before the limit is tested, so the match that reaches the limit is in
    // the table too and is freed with it.
    records.push_back(rec);
    if (limit != nullptr &&
        tb::sidecar::past_result_limit(records.size(), start16 == end16 && end16 == text.length)) {
      *limit = tb::sidecar::kMatchLimitMessage.data();
      break;
    }
  }
  // A search that stopped on a failure (a full backtracking stack, a time or
  // memory limit) is not a complete answer.
  if (U_FAILURE(status)) *failure = status;
  free(text.units);

  *count = static_cast<int32_t>(records.size());
  // A null table with count 0 can mean no match or an early failure; only *failure tells them
  // apart.
  if (records.empty()) return nullptr;
  auto* table = static_cast<MatchRecord*>(calloc(records.size(), sizeof(MatchRecord)));
  if (table == nullptr) {
    free_contents(records.data(), *count);
    *count = 0;
    *failure = U_MEMORY_ALLOCATION_ERROR;
    return nullptr;
  }
  // The plain copy hands the text and groups pointers over to the table. The vector's destructor
  // does not free them, so they have one owner.
  memcpy(table, records.data(), records.size() * sizeof(MatchRecord));
  return table;
}

char* replace_all(URegularExpression* re, const char* subject, const char* replacement,
                  UErrorCode* failure, const char** limit) {
  *failure = U_ZERO_ERROR;
  if (limit != nullptr) *limit = nullptr;
  if (subject == nullptr) {
    *failure = U_ILLEGAL_ARGUMENT_ERROR;
    return empty_string();
  }
  if (re == nullptr || replacement == nullptr) {
    *failure = U_ILLEGAL_ARGUMENT_ERROR;
    return strdup(subject);
  }
  Utf16 text, repl;
  if (!to_utf16(subject, text) || !to_utf16(replacement, repl)) {
    // If the subject failed to convert, its units are null and this does nothing; if the
    // replacement failed, the subject's buffer is released here.
    free(text.units);
    *failure = U_INVALID_CHAR_FOUND;
    return strdup(subject);
  }
  // What uregex_replaceAll does, one match at a time, so that the limits can
  // end it between matches.
  icu::UnicodeString out;
  UErrorCode status = U_ZERO_ERROR;
  uregex_setText(re, text.units, text.length, &status);
  UText* dest = utext_openUnicodeString(nullptr, &out, &status);
  UText* tmpl = utext_openUChars(nullptr, repl.units, repl.length, &status);
  std::size_t replaced = 0;
  std::size_t out_bytes = 0;
  int32_t measured = 0;  // units of `out` counted in out_bytes
  // Counts the UTF-8 size of the output without converting it, resuming where the last call
  // stopped so that each unit is counted once. "é€😀" gives 2 + 3 + 2 + 2 = 9, each half of the
  // surrogate pair adding 2.
  auto measure = [&] {
    for (; measured < out.length(); ++measured) {
      const UChar u = out.charAt(measured);
      out_bytes += u < 0x80 ? 1 : u < 0x800 || U16_IS_SURROGATE(u) ? 2 : 3;
    }
    return out_bytes;
  };
  while (U_SUCCESS(status) && uregex_findNext(re, &status) && U_SUCCESS(status)) {
    const int32_t start16 = uregex_start(re, 0, &status);
    const int32_t end16 = uregex_end(re, 0, &status);
    // This also copies the text between the previous match and this one, so the size measured
    // below includes unmatched text.
    uregex_appendReplacementUText(re, tmpl, dest, &status);
    // On a failure, continue goes back to the loop condition, which then ends the loop.
    if (U_FAILURE(status) || limit == nullptr) continue;
    if (measure() > tb::sidecar::kOutputLimitBytes) {
      *limit = tb::sidecar::kOutputLimitMessage.data();
      break;
    }
    if (tb::sidecar::past_result_limit(++replaced, start16 == end16 && end16 == text.length)) {
      *limit = tb::sidecar::kReplacementLimitMessage.data();
      break;
    }
  }
  // The tail is left off once a limit has stopped the loop, so the string returned is then only a
  // part and *limit must be looked at first.
  if (U_SUCCESS(status) && (limit == nullptr || *limit == nullptr)) {
    uregex_appendTailUText(re, dest, &status);
    // The text after the last match can be what takes the output over the limit, so it is measured
    // once more.
    if (limit != nullptr && U_SUCCESS(status) && measure() > tb::sidecar::kOutputLimitBytes)
      *limit = tb::sidecar::kOutputLimitMessage.data();
  }
  utext_close(tmpl);
  utext_close(dest);
  char* result = U_FAILURE(status) ? strdup(subject) : to_utf8(out.getBuffer(), out.length());
  if (U_FAILURE(status)) *failure = status;
  free(text.units);
  free(repl.units);
  return result;
}

}  // namespace tb::mysql

extern "C" {

// Returns a handle to be closed with mysql_regex_free, or null with a heap message in *error.
// *error is not written on success, so the caller should set it to null beforehand. Unknown flag
// letters are skipped, and null flags mean none.
URegularExpression* mysql_regex_compile(const char* pattern, const char* flags, char** error) {
  if (pattern == nullptr) {
    fail(error, "null pattern");
    return nullptr;
  }
  uint32_t word = 0;
  for (const char* f = flags; f != nullptr && *f != 0; ++f) {
    switch (*f) {
      case 'i': word |= UREGEX_CASE_INSENSITIVE; break;
      case 'm': word |= UREGEX_MULTILINE; break;
      case 's': word |= UREGEX_DOTALL; break;
      case 'x': word |= UREGEX_COMMENTS; break;
      case 'u': word |= UREGEX_UNIX_LINES; break;
      default: break;
    }
  }
  Utf16 p;
  if (!to_utf16(pattern, p)) {
    fail(error, "pattern encoding error");
    return nullptr;
  }
  UErrorCode status = U_ZERO_ERROR;
  URegularExpression* re = uregex_open(p.units, p.length, word, nullptr, &status);
  free(p.units);
  if (U_FAILURE(status)) {
    fail(error, u_errorName(status));
    return nullptr;
  }
  return re;
}

MatchRecord* mysql_regex_matches(URegularExpression* re, const char* subject, int32_t* count) {
  UErrorCode ignored;
  return tb::mysql::find_matches(re, subject, count, &ignored);
}

char* mysql_regex_replace(URegularExpression* re, const char* subject, const char* replacement) {
  UErrorCode ignored;
  return tb::mysql::replace_all(re, subject, replacement, &ignored);
}

void mysql_regex_free(URegularExpression* re) {
  if (re != nullptr) uregex_close(re);
}

// The table does not record its own length, so count must be the one delivered with it.
void mysql_match_result_free(MatchRecord* table, int32_t count) {
  if (table == nullptr) return;
  free_contents(table, count);
  free(table);
}

// The getters check for a null table but not the index: i must be from 0 to count - 1.
int32_t mysql_match_get_start(const MatchRecord* t, int32_t i) { return t ? t[i].start : -1; }
int32_t mysql_match_get_end(const MatchRecord* t, int32_t i) { return t ? t[i].end : -1; }
const char* mysql_match_get_text(const MatchRecord* t, int32_t i) { return t ? t[i].text : nullptr; }
int32_t mysql_match_get_group_count(const MatchRecord* t, int32_t i) { return t ? t[i].group_count : 0; }

// j counts from 0, so j = 0 is group 1. An index out of range gives -1, just like a group that
// took no part.
int32_t mysql_match_get_group_start(const MatchRecord* t, int32_t i, int32_t j) {
  if (t == nullptr || j < 0 || j >= t[i].group_count || !t[i].groups[j].matched) return -1;
  return t[i].groups[j].start;
}

int32_t mysql_match_get_group_end(const MatchRecord* t, int32_t i, int32_t j) {
  if (t == nullptr || j < 0 || j >= t[i].group_count || !t[i].groups[j].matched) return -1;
  return t[i].groups[j].end;
}

}  // extern "C"
