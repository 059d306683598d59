// The keychain commands against a real Secret Service.
//
// The test run provides one (a private D-Bus session with an unlocked
// gnome-keyring). Without a session bus, or with no Secret Service on it, the
// tests that need the service skip themselves and say why. Every key used
// here carries this process's id and a random tag, so parallel runs never
// touch each other's items, and each test removes what it stored.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "commands/keychain/keychain_commands.h"
#include "commands/keychain/secrets_entry.h"
#include "main/dispatcher.h"

namespace tb {
namespace {

struct CommandOutput {
  int status = -1;
  std::string out;
};

// Runs a shell command; `input` goes to its standard input when given.
CommandOutput run(const std::string& command, const std::string* input = nullptr) {
  CommandOutput result;
  std::string line = command + " 2>&1";
  if (input) {
    char path[] = "/tmp/tb-keychain-test-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return result;
    if (write(fd, input->data(), input->size()) != static_cast<ssize_t>(input->size())) {
      close(fd);
      unlink(path);
      return result;
    }
    close(fd);
    line = "(" + command + ") < " + path + " 2>&1; s=$?; rm -f " + path + "; exit $s";
  }
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), n);
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Why the Secret Service cannot be reached, or empty when it can. Without a
// session bus nothing is tried: a D-Bus client would otherwise launch a bus
// of its own that outlives the test.
const std::string& secret_service_missing() {
  static const std::string reason = [] {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
      return std::string(
          "no D-Bus session (DBUS_SESSION_BUS_ADDRESS is unset); scripts/test.sh provides one "
          "with an unlocked gnome-keyring");
    // The test run's keyring daemon claims its bus name a moment after it
    // starts. Asking the service before that would have the bus start a
    // second, empty daemon in its place, so wait for the name first.
    for (int i = 0; i < 100; ++i) {
      CommandOutput owner = run(
          "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
          "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets");
      if (owner.status == 0 && owner.out.find("boolean true") != std::string::npos)
        return std::string();
      usleep(50'000);
    }
    // None claimed it: a desktop session may still start one on demand.
    CommandOutput ping = run(
        "dbus-send --session --print-reply --reply-timeout=10000 --dest=org.freedesktop.secrets "
        "/org/freedesktop/secrets org.freedesktop.DBus.Peer.Ping");
    if (ping.status != 0) return "no Secret Service on the D-Bus session: " + ping.out;
    return std::string();
  }();
  return reason;
}

#define REQUIRE_SECRET_SERVICE()                                                     \
  do {                                                                               \
    if (!secret_service_missing().empty()) GTEST_SKIP() << secret_service_missing(); \
  } while (0)

std::string run_tag() {
  static const std::string tag = [] {
    std::random_device device;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d-%08x", static_cast<int>(getpid()), device());
    return std::string(buffer);
  }();
  return tag;
}

class Keychain : public testing::Test {
 protected:
  // A key of this run; removed again when the test ends.
  std::string key(const std::string& name) {
    std::string k = "tb-test-" + run_tag() + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + name;
    used_.push_back(k);
    return k;
  }

  void TearDown() override {
    if (!secret_service_missing().empty()) return;
    for (const std::string& k : used_) keychain_remove_secret(k);
  }

  static std::optional<std::string> get(const std::string& k) {
    auto out = keychain_get_secret(k);
    EXPECT_TRUE(out.ok()) << (out.ok() ? "" : out.error());
    return out.ok() ? out.value() : std::nullopt;
  }

  static void set(const std::string& k, const std::string& v) {
    auto out = keychain_set_secret(k, v);
    ASSERT_TRUE(out.ok()) << out.error();
  }

  std::vector<std::string> used_;
};

std::string secret_tool_lookup(const std::string& account) {
  return run("secret-tool lookup service com.tavelbrook.app.secrets account '" + account + "'").out;
}

// Keys that cannot name an item are refused before the Secret Service is
// asked, by all three commands alike; so these need no service.
TEST(KeychainEntry, KeysThatCannotNameAnItemAreRefused) {
  struct Case {
    const char* name;
    std::string key;
    const char* reason;
  } cases[] = {
      {"empty", "", "the account is empty; an entry needs a non-empty account"},
      {"NUL inside", std::string("apikey-\0openai", 14), "the account contains a NUL character"},
      {"not UTF-8", "apikey-\xff", "the account is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    const std::string prefix = "keychain entry init failed for " + c.key + ": ";
    auto entry = secrets_entry(c.key);
    ASSERT_FALSE(entry.ok()) << c.name;
    EXPECT_EQ(entry.error().message, c.reason) << c.name;

    auto got = keychain_get_secret(c.key);
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error(), prefix + c.reason) << c.name;
    auto stored = keychain_set_secret(c.key, "sk-secret-value");
    ASSERT_FALSE(stored.ok()) << c.name;
    EXPECT_EQ(stored.error(), prefix + c.reason) << c.name;
    auto removed = keychain_remove_secret(c.key);
    ASSERT_FALSE(removed.ok()) << c.name;
    EXPECT_EQ(removed.error(), prefix + c.reason) << c.name;
  }
}

TEST_F(Keychain, SetGetReplaceRemove) {
  REQUIRE_SECRET_SERVICE();
  const std::string k = key("openai");
  EXPECT_EQ(get(k), std::nullopt) << "never stored: null, not a failure";

  set(k, "sk-first");
  EXPECT_EQ(get(k), "sk-first");
  set(k, "sk-second");
  EXPECT_EQ(get(k), "sk-second") << "storing again replaces the secret";

  auto removed = keychain_remove_secret(k);
  ASSERT_TRUE(removed.ok()) << removed.error();
  EXPECT_EQ(get(k), std::nullopt);

  // Removing what is not there (any more) succeeds as well.
  auto again = keychain_remove_secret(k);
  EXPECT_TRUE(again.ok()) << again.error();
  auto never = keychain_remove_secret(key("never-stored"));
  EXPECT_TRUE(never.ok()) << never.error();
}

// Each key addresses its own item: replacing or removing one leaves keys
// that share a prefix with it, or differ from it only in case, untouched.
TEST_F(Keychain, KeysAreSeparateItems) {
  REQUIRE_SECRET_SERVICE();
  const std::string a = key("claude"), longer = key("claude2"), upper = key("CLAUDE");
  set(a, "value-a");
  set(longer, "value-longer");
  set(upper, "value-upper");
  set(a, "value-a2");
  EXPECT_EQ(get(a), "value-a2");
  EXPECT_EQ(get(longer), "value-longer");
  EXPECT_EQ(get(upper), "value-upper");

  ASSERT_TRUE(keychain_remove_secret(a).ok());
  EXPECT_EQ(get(a), std::nullopt);
  EXPECT_EQ(get(longer), "value-longer");
  EXPECT_EQ(get(upper), "value-upper");
}

TEST_F(Keychain, ValuesComeBackByteForByte) {
  REQUIRE_SECRET_SERVICE();
  struct Case {
    const char* name;
    std::string value;
  } cases[] = {
      {"non-ASCII", "pässwörd-ключ-密钥-🔑"},
      {"empty", ""},
      {"NUL inside", std::string("before\0after", 12)},
      {"JSON and shell characters", "\"quoted\" \\ 'single' $HOME `x` \n\t{}"},
      {"long", std::string(100'000, 'k')},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string k = key("value" + std::to_string(i++));
    set(k, c.value);
    EXPECT_EQ(get(k), c.value) << c.name;
  }
}

TEST_F(Keychain, NonAsciiKey) {
  REQUIRE_SECRET_SERVICE();
  const std::string k = key("apikey-ключ-🔑");
  set(k, "secret");
  EXPECT_EQ(get(k), "secret");
}

TEST_F(Keychain, ValueThatIsNotUtf8IsRefusedUnstored) {
  REQUIRE_SECRET_SERVICE();
  const std::string k = key("bad-value");
  auto out = keychain_set_secret(k, "sk-\xff\xfe");
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "keychain set failed for " + k + ": the secret is not valid UTF-8");
  EXPECT_EQ(get(k), std::nullopt);
}

// The item is a generic password that other Secret Service clients find by
// service and account, and an item they store there is ours to read.
TEST_F(Keychain, ItemsAreSharedWithOtherSecretServiceClients) {
  REQUIRE_SECRET_SERVICE();
  if (run("command -v secret-tool").status != 0) GTEST_SKIP() << "secret-tool is not installed";
  const std::string ours = key("ours");
  set(ours, "stored-by-us");
  EXPECT_EQ(secret_tool_lookup(ours), "stored-by-us");

  const std::string theirs = key("theirs");
  const std::string secret = "stored-by-secret-tool-ü";
  CommandOutput store = run("secret-tool store --label=other service com.tavelbrook.app.secrets "
                            "account '" + theirs + "'",
                            &secret);
  ASSERT_EQ(store.status, 0) << store.out;
  EXPECT_EQ(get(theirs), secret);
  ASSERT_TRUE(keychain_remove_secret(theirs).ok());
  EXPECT_EQ(secret_tool_lookup(theirs), "");

  // Another service's item under the same account is not ours.
  const std::string other_service = key("other-service");
  CommandOutput foreign = run("secret-tool store --label=other service com.example.other "
                              "account '" + other_service + "'",
                              &secret);
  ASSERT_EQ(foreign.status, 0) << foreign.out;
  EXPECT_EQ(get(other_service), std::nullopt);
  ASSERT_TRUE(keychain_remove_secret(other_service).ok());
  EXPECT_EQ(run("secret-tool lookup service com.example.other account '" + other_service + "'").out,
            secret)
      << "removing our item must leave another service's item alone";
  run("secret-tool clear service com.example.other account '" + other_service + "'");
}

// When the Secret Service cannot be reached every command fails with its own
// message: a read is not mistaken for "nothing stored", a store or a removal
// is not reported as done, and the secret appears in no message. Runs in a
// fresh process pointed at a bus that does not exist.
TEST(KeychainCommands, UnreachableServiceFailsEachCommand) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavelbrook-test-bus", 1);
        auto got = keychain_get_secret("apikey-openai");
        auto stored = keychain_set_secret("apikey-openai", "sk-do-not-show");
        auto removed = keychain_remove_secret("apikey-openai");
        if (got.ok() || stored.ok() || removed.ok()) std::exit(2);
        if (stored.error().find("sk-do-not-show") != std::string::npos) std::exit(3);
        std::fprintf(stderr, "[%s]\n[%s]\n[%s]\n", got.error().c_str(), stored.error().c_str(),
                     removed.error().c_str());
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "^\\[keychain get failed for apikey-openai: [^]\n]+\\]\n"
      "\\[keychain set failed for apikey-openai: [^]\n]+\\]\n"
      "\\[keychain remove failed for apikey-openai: [^]\n]+\\]\n$");
}

Reply call(const std::string& name, const Json& args) {
  std::optional<Reply> r = invoke_blocking(InvokeCall{name, args, nullptr});
  EXPECT_TRUE(r.has_value()) << name;
  return r.value_or(Reply{});
}

TEST_F(Keychain, CommandSurface) {
  REQUIRE_SECRET_SERVICE();
  const std::string k = key("apikey-gemini");
  Reply r = call("keychain_get_secret", {{"key", k}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, Json(nullptr));

  r = call("keychain_set_secret", {{"key", k}, {"value", "AIza-ü"}});
  EXPECT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value, Json(nullptr));
  r = call("keychain_get_secret", {{"key", k}, {"unused", 1}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, Json("AIza-ü"));

  r = call("keychain_remove_secret", {{"key", k}});
  EXPECT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value, Json(nullptr));
  r = call("keychain_get_secret", {{"key", k}});
  EXPECT_EQ(r.value, Json(nullptr));
  r = call("keychain_remove_secret", {{"key", k}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, Json(nullptr));
}

// Argument errors and the refused empty key need no service: they fail
// before it is asked.
TEST(KeychainCommands, FailuresAreMessageStrings) {
  struct Case {
    const char* name;
    const char* command;
    const char* args;
    const char* message;
  } cases[] = {
      {"empty key", "keychain_get_secret", R"({"key":""})",
       "keychain entry init failed for : the account is empty; an entry needs a non-empty account"},
      {"empty key on set", "keychain_set_secret", R"({"key":"","value":"sk-secret"})",
       "keychain entry init failed for : the account is empty; an entry needs a non-empty account"},
      {"missing key", "keychain_remove_secret", R"({})",
       "invalid args `key` for command `keychain_remove_secret`: command keychain_remove_secret "
       "missing required key key"},
      {"missing value", "keychain_set_secret", R"({"key":"k"})",
       "invalid args `value` for command `keychain_set_secret`: command keychain_set_secret "
       "missing required key value"},
      {"null value", "keychain_set_secret", R"({"key":"k","value":null})",
       "invalid args `value` for command `keychain_set_secret`: invalid type: null, expected a "
       "string"},
      {"key not a string", "keychain_get_secret", R"({"key":7})",
       "invalid args `key` for command `keychain_get_secret`: invalid type: integer `7`, expected "
       "a string"},
  };
  for (const Case& c : cases) {
    Reply r = call(c.command, Json::parse(c.args));
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.value, Json(c.message)) << c.name;
  }
}

// The interface stores the keys of one settings change side by side, so the
// commands run on several worker threads at once.
TEST_F(Keychain, CallsFromSeveralThreadsAtOnce) {
  REQUIRE_SECRET_SERVICE();
  constexpr int kThreads = 8;
  std::vector<std::string> keys;
  for (int i = 0; i < kThreads; ++i) keys.push_back(key("thread" + std::to_string(i)));
  std::vector<Reply> stored(kThreads), read(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      stored[i] = *invoke_blocking(InvokeCall{
          "keychain_set_secret", {{"key", keys[i]}, {"value", "v" + std::to_string(i)}}, nullptr});
      read[i] = *invoke_blocking(InvokeCall{"keychain_get_secret", {{"key", keys[i]}}, nullptr});
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_TRUE(stored[i].ok) << i << ": " << stored[i].value;
    EXPECT_EQ(read[i].value, Json("v" + std::to_string(i))) << i;
  }
}

}  // namespace
}  // namespace tb
