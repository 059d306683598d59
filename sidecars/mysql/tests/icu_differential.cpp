// Compares tavelbrook-mysql-engine with ICU's uregex C API called directly:
// every case of the table is answered by the engine program over its
// standard input and computed here from uregex_findNext with the same flags;
// the reply lines must be the same, byte for byte.
//
// usage: mysql-engine-vs-icu ENGINE TABLE.jsonl
#include <unicode/uregex.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using nlohmann::json;  // std::map objects: keys come out in byte order

namespace {

// One pattern with one text; a table entry with several texts becomes several cases under the same
// name.
struct Case {
  std::string name, pattern, flags, text;
};

std::u16string utf16(const std::string& s) {
  // UTF-8 never needs more units than it has bytes, so this size is enough; the string is cut to
  // the real length afterwards.
  std::u16string out(s.size() + 1, u'\0');
  int32_t len = 0;
  UErrorCode st = U_ZERO_ERROR;
  // The length is passed explicitly, so a NUL inside the string does not end the conversion.
  u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &len, s.data(),
                static_cast<int32_t>(s.size()), &st);
  out.resize(static_cast<std::size_t>(len));
  return out;
}

// Byte length of the first k UTF-16 units, measured by ICU's own converter.
int32_t bytes_before(const std::u16string& units, int32_t k) {
  int32_t len = 0;
  UErrorCode st = U_ZERO_ERROR;
  // With no buffer and capacity 0, ICU only reports the length needed. It sets an overflow status
  // while doing so, which is expected here and therefore not checked. For "éa", k = 1 gives 2 and
  // k = 2 gives 3.
  u_strToUTF8(nullptr, 0, &len, reinterpret_cast<const UChar*>(units.data()), k, &st);
  return len;
}

// Builds the whole reply line, since the comparison is on bytes: the message prefix, the key names
// and null for an absent group must all match what the engine writes.
std::string expected_reply(const Case& c) {
  uint32_t flags = 0;
  if (c.flags.find('i') != std::string::npos) flags |= UREGEX_CASE_INSENSITIVE;
  if (c.flags.find('m') != std::string::npos) flags |= UREGEX_MULTILINE;
  if (c.flags.find('s') != std::string::npos) flags |= UREGEX_DOTALL;
  if (c.flags.find('x') != std::string::npos) flags |= UREGEX_COMMENTS;
  const std::u16string pattern = utf16(c.pattern);
  UErrorCode st = U_ZERO_ERROR;
  URegularExpression* re = uregex_open(reinterpret_cast<const UChar*>(pattern.data()),
                                       static_cast<int32_t>(pattern.size()), flags, nullptr, &st);
  if (U_FAILURE(st)) {
    return json{{"message", std::string("compile: ") + u_errorName(st)}, {"status", "error"}}.dump();
  }
  const std::u16string text = utf16(c.text);
  // ICU refers to this buffer during the search, so text must outlive the loop below.
  uregex_setText(re, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), &st);
  const int32_t groups = uregex_groupCount(re, &st);
  json matches = json::array();
  while (uregex_findNext(re, &st) && U_SUCCESS(st)) {
    // Measures both ends from the start of the text, independently of the engine's running offset
    // walk, so a mistake in that walk shows up as a difference.
    auto piece = [&](int32_t g) -> json {
      const int32_t s = uregex_start(re, g, &st), e = uregex_end(re, g, &st);
      if (s < 0) return nullptr;
      const int32_t bs = bytes_before(text, s);
      return c.text.substr(static_cast<std::size_t>(bs), static_cast<std::size_t>(bytes_before(text, e) - bs));
    };
    json captures = json::array();
    for (int32_t g = 1; g <= groups; ++g) captures.push_back(piece(g));
    matches.push_back({{"captures", captures},
                       {"groups", json::object()},
                       {"index", bytes_before(text, uregex_start(re, 0, &st))},
                       {"match", piece(0)}});
  }
  uregex_close(re);
  return json{{"engine", "pcre2-icu-fallback"}, {"matches", matches}, {"status", "ok"}}.dump();
}

}  // namespace

// Returns 0 when all replies agree, 1 on a difference and 2 when the arguments are wrong or the
// temporary file cannot be made.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mysql-engine-vs-icu ENGINE TABLE.jsonl\n";
    return 2;
  }
  std::vector<Case> cases;
  std::ifstream table(argv[2]);
  for (std::string line; std::getline(table, line);) {
    // Blank lines and lines starting with # are not cases.
    if (line.empty() || line[0] == '#') continue;
    const json g = json::parse(line);
    for (const auto& text : g["texts"])
      cases.push_back({g["name"], g["pattern"], g["flags"], text.get<std::string>()});
  }

  // mkstemp overwrites the X characters in place, so this has to be a writable array.
  char path[] = "/tmp/mysql-engine-vs-icu-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 2;
  {
    // The inner block closes the stream, which flushes the requests to disk before the engine
    // opens the file.
    std::ofstream requests(path, std::ios::binary);
    for (const Case& c : cases)
      requests << json{{"op", "test"}, {"pattern", c.pattern}, {"flags", c.flags}, {"text", c.text},
                       {"flavor", "mysql"}}.dump()
               << '\n';
  }
  close(fd);
  // Requests come from a file, so the only pipe is the one for replies and neither side can block
  // waiting for the other to read.
  const std::string command = std::string("'") + argv[1] + "' < " + path;
  FILE* engine = popen(command.c_str(), "r");
  std::vector<std::string> replies;
  std::string current;
  // ch is an int so that EOF stays distinct from a byte of value 255.
  for (int ch; (ch = std::fgetc(engine)) != EOF;) {
    // Only a line ended by a newline counts as a reply; exchange empties current for the next one.
    if (ch == '\n') replies.push_back(std::exchange(current, {}));
    else current.push_back(static_cast<char>(ch));
  }
  pclose(engine);
  std::remove(path);

  int failed = 0;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const std::string want = expected_reply(cases[k]);
    // Replies carry no identifier and are paired by position, so one missing line shifts all the
    // later ones.
    const std::string got = k < replies.size() ? replies[k] : "(no reply)";
    if (want == got) continue;
    ++failed;
    std::cout << "FAIL " << cases[k].name << ": pattern " << json(cases[k].pattern).dump() << " flags "
              << json(cases[k].flags).dump() << " text " << json(cases[k].text).dump() << "\n  icu:    "
              << want << "\n  engine: " << got << "\n";
  }
  // The loop above runs over cases only, so surplus replies are noticed here.
  if (replies.size() != cases.size()) {
    std::cout << "engine gave " << replies.size() << " replies for " << cases.size() << " requests\n";
    ++failed;
  }
  std::cout << cases.size() - static_cast<std::size_t>(failed) << " passed, " << failed << " failed\n";
  return failed == 0 ? 0 : 1;
}
