/*
 * Tests the expansion of replacement templates without a regex engine. expand() stands in for one:
 * it wraps a Groups value in two lookup callbacks, by number and by name, and passes them to
 * expand_replacement() with a fixed subject and match position. One test runs a table of templates
 * through it, the other sets a byte budget and checks where the output stops.
 */
#include "engines/in_process/replacement_template.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tb {
namespace {

// A match of "m" groups over a fixed subject: group 0 and group 1, and the
// named groups given per case (a name mapped to nullopt exists but took no part).
struct Groups {
  // Must equal bytes 7 to 12 of the subject in expand(), since $& and the text around the match
  // are checked together.
  std::string whole = "MATCH";
  std::optional<std::string> g1;
  std::map<std::string, std::optional<std::string>> named;
};

std::string expand(std::string_view tmpl, const Groups& g, std::size_t budget = SIZE_MAX) {
  const std::string subject = "before|MATCH|after";
  // The callbacks return views into g, which the caller keeps alive until the expansion has
  // returned its own string.
  GroupByNumber by_number = [&](std::uint64_t n) -> std::optional<std::string_view> {
    if (n == 0) return std::string_view(g.whole);
    if (n == 1 && g.g1) return std::string_view(*g.g1);
    // Any number above 1 has no value, which is how "$10" shows that the digits are read as ten
    // and not as group 1 followed by a zero.
    return std::nullopt;
  };
  GroupByName by_name = [&](std::string_view name) -> std::optional<std::string_view> {
    auto it = g.named.find(std::string(name));
    // An unknown name and a group that took no part look the same to the template code.
    if (it == g.named.end() || !it->second) return std::nullopt;
    return std::string_view(*it->second);
  };
  return expand_replacement(tmpl, by_number, by_name, subject, 7, 12, budget);
}

TEST(ReplacementTemplate, Table) {
  struct Case {
    const char* name;
    // A double dollar is no escape for one: "$$" stays as it is, and in "$$1" the first dollar is
    // literal and the second starts the group. An unresolved name disappears in braces but stays
    // literal when bare.
    const char* tmpl;
    Groups groups;
    const char* want;
  } cases[] = {
      {"upper mode", R"(\U$1)", {.g1 = "abc"}, "ABC"},
      {"upper next", R"(\u$1)", {.g1 = "abc"}, "Abc"},
      {"lower mode then upper next", R"(\L\u$1)", {.g1 = "aBC"}, "Abc"},
      {"upper next then lower mode", R"(\u\L$1)", {.g1 = "aBC"}, "Abc"},
      {"end of mode keeps pending next", R"(\U$1\E\l$1)", {.g1 = "Ab"}, "ABab"},
      {"next applies across segments", R"(\u$1x)", {.g1 = ""}, "X"},
      {"all digits are one number", "$10", {.g1 = "one"}, ""},
      {"leading zeros", "$01", {.g1 = "one"}, "one"},
      {"digits overflowing 64 bits", "$99999999999999999999x", {.g1 = "one"}, "x"},
      {"braced unknown name", "${name}", {.g1 = "one"}, ""},
      {"bare unknown name stays literal", "$name", {.g1 = "one"}, "$name"},
      {"bare name that took no part stays literal", "$name-", {.named = {{"name", std::nullopt}}},
       "$name-"},
      {"bare name", "$name-", {.named = {{"name", "N"}}}, "N-"},
      {"braced name", "${name}s", {.named = {{"name", "N"}}}, "Ns"},
      {"braced number with plus", "${+1}", {.g1 = "one"}, "one"},
      {"plus brace", "$+{name}", {.named = {{"name", "N"}}}, "N"},
      {"two dollars", "$$", {}, "$$"},
      {"dollar before a group", "$$1", {.g1 = "one"}, "$one"},
      {"dollar plus without brace", "$+x", {}, "x"},
      {"dollar at the end", "a$", {}, "a$"},
      {"unclosed brace", "${1", {.g1 = "one"}, "one"},
      {"whole match, before, after", "[$&|$`|$']", {}, "[MATCH|before|||after]"},
      {"unknown escape", R"(\q)", {}, R"(\q)"},
      {"backslash before a group", R"(\$1)", {.g1 = "one"}, R"(\one)"},
      {"trailing backslash", "ab\\", {}, "ab\\"},
      {"escaped backslash does not take the pending next", "\\u\\\\x", {}, "\\X"},
      {"unknown escape takes the pending next", "\\u\\qx", {}, "\\qx"},
      {"line feed and tab", R"(a\nb\tc)", {}, "a\nb\tc"},
      {"full upper-case mapping", R"(\Ußa)", {}, "SSA"},
      {"non-ASCII lower-case", R"(\LÉCOLE)", {}, "école"},
      {"identifier in the Unicode sense", "$名前!", {.named = {{"名前", "N"}}}, "N!"},
      {"plain text", "plain text, no references", {}, "plain text, no references"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expand(c.tmpl, c.groups), c.want) << c.name;
  }
}

TEST(ReplacementTemplate, StopsJustPastTheBudget) {
  const Groups g{.g1 = std::string(1000, 'x')};
  // Without a budget the text would be 100,000 bytes.
  std::string hundred_groups;
  for (int i = 0; i < 100; ++i) hundred_groups += "$1";
  std::string plain = expand(hundred_groups, g, 2500);
  // One byte past the budget is the signal: a caller sees the overrun from the size alone. Here
  // two whole groups and 501 bytes of the third are kept, so the cut falls inside a group.
  EXPECT_GT(plain.size(), 2500u);
  EXPECT_LE(plain.size(), 2501u);
  // Case conversion must obey the same bound; uncut, this would be 5,000 bytes.
  std::string upper = expand(R"(\U$1$1$1$1$1)", g, 1500);
  EXPECT_GT(upper.size(), 1500u);
  EXPECT_LE(upper.size(), 1501u);
  // Exactly at the budget is not past it.
  EXPECT_EQ(expand("$1", g, 1000).size(), 1000u);
}

}  // namespace
}  // namespace tb
