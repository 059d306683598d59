// A thin layer of C functions over ICU's regular expressions, exported by name
// from the program. Strings in and out are NUL-terminated UTF-8 and every
// position is a UTF-8 byte offset, while ICU itself works on UTF-16.
// Everything handed out is released with free() or the layer's free functions.
#pragma once

#include <stdint.h>
#include <unicode/uregex.h>

#define TB_EXPORT __attribute__((visibility("default")))

extern "C" {

struct GroupRecord {
  int32_t start;    // -1 when the group took no part
  int32_t end;      // -1 when the group took no part
  uint8_t matched;  // 1 when the group took part
};

struct MatchRecord {
  int32_t start;
  int32_t end;
  char* text;           // owned by the table
  int32_t group_count;  // the pattern's number of capture groups
  GroupRecord* groups;  // group 1 first; null when group_count is 0
};

TB_EXPORT URegularExpression* mysql_regex_compile(const char* pattern, const char* flags, char** error);
TB_EXPORT MatchRecord* mysql_regex_matches(URegularExpression* re, const char* subject, int32_t* count);
TB_EXPORT char* mysql_regex_replace(URegularExpression* re, const char* subject, const char* replacement);
TB_EXPORT void mysql_regex_free(URegularExpression* re);
TB_EXPORT void mysql_match_result_free(MatchRecord* table, int32_t count);
TB_EXPORT int32_t mysql_match_get_start(const MatchRecord* table, int32_t i);
TB_EXPORT int32_t mysql_match_get_end(const MatchRecord* table, int32_t i);
TB_EXPORT const char* mysql_match_get_text(const MatchRecord* table, int32_t i);
TB_EXPORT int32_t mysql_match_get_group_count(const MatchRecord* table, int32_t i);
TB_EXPORT int32_t mysql_match_get_group_start(const MatchRecord* table, int32_t i, int32_t j);
TB_EXPORT int32_t mysql_match_get_group_end(const MatchRecord* table, int32_t i, int32_t j);

}  // extern "C"

namespace tb::mysql {

// The exported search and replacement cannot tell a failure from "no match"
// or "nothing replaced"; these forms, which the exported functions wrap, also
// report the ICU failure (U_ZERO_ERROR when there was none) so the program
// can answer with an error instead of a reply that looks like success.
//
// With `limit` given, the search stops where the desktop program's own loops
// stop (too many matches or replacements, too long an output) and `*limit`
// is set to the message that says which; it stays null otherwise.
MatchRecord* find_matches(URegularExpression* re, const char* subject, int32_t* count,
                          UErrorCode* failure, const char** limit = nullptr);
char* replace_all(URegularExpression* re, const char* subject, const char* replacement,
                  UErrorCode* failure, const char** limit = nullptr);

}  // namespace tb::mysql
