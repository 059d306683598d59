/*
 * Pins down what build_configuration returns: the content security policy, the identity and window
 * values, the bundled programs and the grants that say which plug-in commands a window may use.
 * find_grant looks up a window label, a plug-in and a command, and an empty result means refused.
 * Where a grant is tied to addresses, scope_allows then decides on the single URL. The tables set
 * allowed addresses beside near misses that must fail.
 */
#include "main/configuration.h"

#include <gtest/gtest.h>

namespace tb {
namespace {

TEST(Configuration, ContentSecurityPolicyIsExact) {
  // Compared as one string, so an added source, another order or a changed space fails here.
  // Changing the policy means making the same change in this text.
  const std::string expected =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data: blob:; connect-src 'self' https://api.openai.com "
      "https://api.anthropic.com https://generativelanguage.googleapis.com https://api.deepseek.com "
      "https://dashscope.aliyuncs.com https://dashscope-intl.aliyuncs.com "
      "https://dashscope-us.aliyuncs.com https://*.eu-central-1.maas.aliyuncs.com "
      "https://api.mistral.ai https://api.groq.com https://openrouter.ai https://api.x.ai "
      "http://localhost:1234 http://127.0.0.1:1234 http://localhost:5174 http://127.0.0.1:5174 "
      "http://localhost:8080 http://127.0.0.1:8080 http://localhost:9274 http://127.0.0.1:9274 "
      "http://localhost:11434 http://127.0.0.1:11434 https://huggingface.co; media-src 'self' blob:; font-src 'self' data:; "
      "object-src 'none'; frame-ancestors 'none'";
  EXPECT_EQ(build_configuration().content_security_policy, expected);
}

TEST(Configuration, IdentityWindowAndPrograms) {
  auto c = build_configuration();
  EXPECT_EQ(c.product_name, "TavelBrook");
  EXPECT_EQ(c.identifier, "com.tavelbrook.app");
  EXPECT_EQ(c.package_name, "tavel-brook");
  EXPECT_EQ(c.deep_link_scheme, "tavelbrook");
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.width, 1200);
  EXPECT_EQ(c.window.min_height, 700);
  // Asserted before the elements are read, because front, back and index 3 are undefined on a list
  // that is too short.
  ASSERT_EQ(c.bundled_programs.size(), 16u);
  EXPECT_EQ(c.bundled_programs.front(), "binaries/tavelbrook-java-engine");
  EXPECT_EQ(c.bundled_programs[3], "binaries/tavelbrook-php-interpreter");
  EXPECT_EQ(c.bundled_programs.back(), "binaries/tavelbrook-go-engine");
  ASSERT_EQ(c.updater.endpoints.size(), 1u);
  EXPECT_TRUE(c.updater.endpoints[0].ends_with("/updater/latest/latest-universal.json"));
  EXPECT_EQ(c.updater.public_key.size(), 152u);
}

TEST(Configuration, VersionIsSemanticAndOrdered) {
  // The program's own version has to parse as well, and its patch number is pinned below, so a new
  // release changes this test.
  auto v = parse_semver(build_configuration().version);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->patch, 26u);
  // Three numbers are required, a leading zero as in 01 is refused, and a hyphen must be followed
  // by something.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"1.2.3", true},   {"1.2.3-beta.1", true}, {"1.2.3+build5", true}, {"1.2", false},
               {"01.2.3", false}, {"1.2.x", false},       {"1.2.3-", false},      {"", false}};
  for (const auto& c : cases) EXPECT_EQ(parse_semver(c.text).has_value(), c.ok) << c.text;
  // The minor number decides before the patch number, so 0.0.26 comes before 0.1.0 although 26 is
  // more than 0.
  EXPECT_TRUE(*parse_semver("0.0.26") < *parse_semver("0.1.0"));
  // A pre-release comes before the release it leads up to.
  EXPECT_TRUE(*parse_semver("1.0.0-rc.1") < *parse_semver("1.0.0"));
  // Equal versions are not less than each other, so a version never counts as newer than itself.
  EXPECT_FALSE(*parse_semver("0.0.26") < *parse_semver("0.0.26"));
}

TEST(Configuration, HttpScopeTable) {
  auto c = build_configuration();
  auto grant = find_grant(c, "main", "http", "fetch");
  ASSERT_TRUE(grant);
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://api.openai.com/v1/chat/completions", true},
      {"https://API.OpenAI.com:443/v1/models", true},
      {"http://api.openai.com/v1/models", false},          // wrong scheme
      {"https://api.openai.com.evil.example/v1", false},   // other host
      {"https://evil.example/?u=https://api.openai.com", false},
      {"https://api.openai.com@evil.example/", false},     // user info
      {"https://api.openai.com:8443/v1", false},           // other port
      {"https://ws1.eu-central-1.maas.aliyuncs.com/compatible-mode/v1/chat/completions", true},
      {"https://a.b.eu-central-1.maas.aliyuncs.com/x", false},
      {"https://eu-central-1.maas.aliyuncs.com/x", false},
      {"http://localhost:1234/v1/chat/completions", true},
      {"http://localhost:8080/v1/models", true},
      {"http://localhost:11434/v1", true},
      {"http://localhost:5174/", true},
      {"http://localhost:9274", true},
      {"http://localhost:3000/v1", false},                 // loopback, unlisted port
      {"http://127.0.0.1:1234/v1/models", true},           // the loopback host by its address
      {"http://127.0.0.1:3000/v1", false},
      {"http://127.0.0.2:1234/v1", false},
      {"http://localhost/v1", false},
      {"https://localhost:1234/v1", false},
      {"http://127.0.0.1:22/", false},
      {"https://tavelbrook.app/v2-availability.json", true},
      {"https://huggingface.co/api/models", true},
      {"https://github.com/tavelbrook/tavelbrook/issues", false},  // link scope only
      {"file:///etc/passwd", false},
      {"not a url", false},
      {"https://api.openai.com\\@evil.example/", false},
  };
  for (const auto& t : cases) EXPECT_EQ(scope_allows(grant->scope, t.url), t.allowed) << t.url;
}

TEST(Configuration, LinkScopeTable) {
  auto grant = find_grant(build_configuration(), "main", "shell", "open");
  ASSERT_TRUE(grant);
  // The path is matched in whole segments, so tavelbrook-evil does not pass as a longer
  // tavelbrook. Two dots that climb out of the repository are refused, also when written as
  // %2e%2e.
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {sites::kNewIssue, true},
      {"https://github.com/tavelbrook/tavelbrook", true},
      {"https://github.com/tavelbrook/tavelbrook-evil/issues", false},  // prefix is not a path
      {"https://github.com/tavelbrook/tavelbrook/../../evil/repo", false},
      {"https://github.com/tavelbrook/tavelbrook/%2e%2e/x", false},
      {"https://github.com/someone/else", false},
      {"https://tavelbrook.app/download", true},
      {"https://tavelbrook.com/", true},
      {"https://example.com/", false},
      {"http://tavelbrook.app/", false},
      {sites::kUnicodeScripts, true},
      {"https://www.unicode.org/", false},  // that one page only
      {"https://www.unicode.org/standard/other.html", false},
  };
  for (const auto& t : cases) EXPECT_EQ(scope_allows(grant->scope, t.url), t.allowed) << t.url;
}

TEST(Configuration, WindowGroupGrants) {
  auto c = build_configuration();
  // Both directions are checked, so a grant that became too wide is noticed just as one that got
  // lost.
  for (const char* refused : {"set_size", "set_position", "close", "hide", "destroy", "set_title",
                              "set_fullscreen", "minimize", "set_always_on_top"}) {
    EXPECT_FALSE(find_grant(c, "main", "window", refused)) << refused;
  }
  for (const char* granted : {"set_focus", "show", "unminimize", "start_dragging", "inner_size",
                              "is_maximized", "internal_toggle_maximize", "set_theme"}) {
    EXPECT_TRUE(find_grant(c, "main", "window", granted)) << granted;
  }
}

TEST(Configuration, GrantsHoldForTheMainWindowOnly) {
  auto c = build_configuration();
  EXPECT_TRUE(find_grant(c, "main", "store", "set"));
  EXPECT_FALSE(find_grant(c, "other", "store", "set"));
  // An empty label matches no grant; it does not stand for any window.
  EXPECT_FALSE(find_grant(c, "", "store", "set"));
  // An unknown command of a known plug-in is refused in the same way as a command that was never
  // granted: what is not listed is not allowed.
  EXPECT_FALSE(find_grant(c, "main", "store", "drop_everything"));
  EXPECT_FALSE(find_grant(c, "main", "fs", "read_file"));
  EXPECT_FALSE(find_grant(c, "main", "shell", "execute"));
  // The grant itself is there, but its scope holds no entries.
  EXPECT_FALSE(find_grant(c, "main", "updater", "check")->scope.size());
  EXPECT_EQ(find_grant(c, "main", "shell", "open")->scope.size(), 4u);
  // Adding or removing an allowed address changes this count. It is read through fetch_send, so
  // that command has to carry the address list as well as fetch.
  EXPECT_EQ(find_grant(c, "main", "http", "fetch_send")->scope.size(), 24u);
}

}  // namespace
}  // namespace tb
