/*
 * Checks the texts exchanged with connected editors and the decisions made about them. Outgoing
 * messages are compared byte for byte, keys in sorted order. Incoming text goes to
 * reply_to_editor_text, which returns an answer to a test request, or nullopt when the text is to
 * be relayed, and logs through the callback it is given. Further tests cover the UTF-8 check, the
 * origin check and the commands that send over the bridge channel.
 */
#include "ws_server/bridge_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/editor_bridge/editor_bridge_commands.h"

namespace tb {
namespace {

TEST(BridgeMessages, OwnMessagesAreCompactWithSortedKeys) {
  // The version is part of the fixed text, so raising it means changing this line as well.
  EXPECT_EQ(bridge_status_message(), R"({"appVersion":"0.0.26","connected":true,"type":"status"})");
  // This is the largest unsigned 64-bit value. It has to come out digit by digit, neither rounded
  // as a floating-point number nor turned negative.
  EXPECT_EQ(bridge_lagged_message(18446744073709551615ull),
            R"({"dropped":18446744073709551615,"type":"lagged"})");
  // A missing file or range is written as null and not left out, so the receiver finds the same
  // members in every such message.
  EXPECT_EQ(regex_updated_message("a+", "g", std::nullopt, std::nullopt),
            R"({"fileUri":null,"flags":"g","pattern":"a+","range":null,"type":"regex:updated"})");
  // The quote, backslash, line feed and control character are escaped, while é goes out as plain
  // UTF-8. The range is given with start before end and line before character, and both levels
  // must come out sorted.
  EXPECT_EQ(regex_updated_message("\"\\\n\x01é", "gi", "file:///x.ts",
                                  Json::parse(R"({"start":{"line":1,"character":2},"end":3})")),
            "{\"fileUri\":\"file:///x.ts\",\"flags\":\"gi\",\"pattern\":\"\\\"\\\\\\n\\u0001é\","
            "\"range\":{\"end\":3,\"start\":{\"character\":2,\"line\":1}},\"type\":\"regex:updated\"}");
}

// Valid JSON is a test request only if its type member is exactly that word; the word elsewhere in
// the text does not count. Text that cannot be parsed is answered when it contains the word, so
// that the sender learns of the mistake, and is relayed otherwise.
TEST(BridgeMessages, WhichTextsAreAnsweredAndWhichRelayed) {
  struct Case {
    const char* name;
    std::string text;
    bool answered;
    const char* reply_starts;  // when answered
  } cases[] = {
      {"other type", R"({"type":"hello"})", false, ""},
      {"type differs in case", R"({"type":"Test_Request","pattern":"a","text":"a"})", false, ""},
      {"type not text", R"({"type":1,"x":"test_request"})", false, ""},
      {"no type", R"({"test_request":true})", false, ""},
      {"array naming it", R"(["test_request"])", false, ""},
      {"not JSON", "hello there", false, ""},
      {"not JSON, names a test request", "{test_request", true,
       R"({"error":"malformed JSON in test_request: )"},
      {"escaped type is still the type", R"({"type":"test\u005frequest","pattern":"a","text":"a"})", true,
       R"({"id":null,"matches":[{)"},
      {"id missing", R"({"type":"test_request","pattern":"a","text":"ba","flags":"g"})", true,
       R"({"id":null,"matches":[{"captures":[],"engine_note":)"},
      {"members missing", R"({"type":"test_request"})", true, R"({"id":null,"matches":[)"},
      {"members of the wrong type", R"({"type":"test_request","id":"r1","pattern":5,"text":[],"flags":{}})",
       true, R"({"id":"r1","matches":[)"},
      {"bad pattern", R"({"type":"test_request","id":2,"pattern":"(","text":"a"})", true,
       R"({"error":{"kind":"InvalidPattern","message":)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    auto reply = reply_to_editor_text(c.text, [&](const std::string& l) { log.push_back(l); });
    ASSERT_EQ(reply.has_value(), c.answered) << c.name;
    if (!c.answered) {
      // A text that is relayed leaves no line in the log.
      EXPECT_TRUE(log.empty()) << c.name;
      continue;
    }
    // Searching backwards from position 0 can match at 0 alone, which makes this a test of how the
    // reply starts. The rest varies with the parser's and the engine's own wording.
    EXPECT_EQ(reply->rfind(c.reply_starts, 0), 0u) << c.name << ": " << *reply;
    // Parsing into sorted JSON and writing it again gives the keys in order, so an equal text
    // shows that the reply was sorted already.
    EXPECT_EQ(*reply, dump_json(SortedJson::parse(*reply))) << c.name << ": keys in byte order";
  }
}

TEST(BridgeMessages, TestResponseCarriesMatchesGroupsAndTheRequestId) {
  auto reply = reply_to_editor_text(
      R"({"type":"test_request","id":{"z":1,"a":[true]},"pattern":"(?P<word>b)(c)?","text":"ab","flags":"g","extra":1})",
      [](const std::string&) {});
  ASSERT_TRUE(reply);
  const SortedJson r = SortedJson::parse(*reply);
  // The id may be any JSON value, here an object, and comes back whole so that the sender can
  // match the answer to its request.
  EXPECT_EQ(r["id"], SortedJson::parse(R"({"a":[true],"z":1})"));
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["type"], "test_response");
  ASSERT_EQ(r["matches"].size(), 1u);
  // In "ab" the pattern skips a and matches b at index 1. The optional second group takes no part
  // and is reported as null, not as an empty string. The unknown member extra does no harm.
  const SortedJson& m = r["matches"][0];
  EXPECT_EQ(m["match"], "b");
  EXPECT_EQ(m["index"], 1);
  EXPECT_EQ(m["captures"], SortedJson::parse(R"(["b",null])"));
  EXPECT_EQ(m["groups"], SortedJson::parse(R"({"word":"b"})"));
  EXPECT_TRUE(m["engine_note"].is_string());
}

TEST(BridgeMessages, DeeplyNestedRequestIsRefusedNotWrittenBack) {
  // Echoing a very deep id would recurse once per level while writing it.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  std::vector<std::string> log;
  // The id is nested 200000 deep, far over the limit of 512. It cannot be given back, so the
  // answer carries a null id and the sender has to go by the error text.
  auto reply = reply_to_editor_text(R"({"type":"test_request","id":)" + deep + "}",
                                    [&](const std::string& l) { log.push_back(l); });
  ASSERT_TRUE(reply);
  const SortedJson r = SortedJson::parse(*reply);
  EXPECT_EQ(r["ok"], false);
  EXPECT_TRUE(r["id"].is_null());
  EXPECT_EQ(r["error"], "malformed JSON in test_request: nesting deeper than 512 levels");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "WS test_request: malformed JSON: nesting deeper than 512 levels");
  // Without the word, such a text is relayed like any other.
  EXPECT_FALSE(reply_to_editor_text(deep, [](const std::string&) {}));
  // A modest depth is answered as usual.
  const std::string fine = std::string(100, '[') + std::string(100, ']');
  auto ok = reply_to_editor_text(R"({"type":"test_request","id":)" + fine + "}", [](const std::string&) {});
  ASSERT_TRUE(ok);
  EXPECT_EQ(SortedJson::parse(*ok)["ok"], true);
}

TEST(BridgeMessages, Utf8Errors) {
  // The index is that of the first bad byte, and the count says how many bytes belong to the
  // broken sequence. In x, e2, 82, z the two bytes after x start a character that z cuts short: 2
  // bytes from index 1. When the text ends there instead, the sequence counts as incomplete, as
  // more bytes could still complete it.
  struct Case {
    std::string bytes;
    const char* error;  // nullptr: valid
  } cases[] = {
      {"", nullptr},
      {"plain {\"json\":1}", nullptr},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", nullptr},
      {"\xff\xfe\xfd", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ab\x80", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xc0\xaf", "invalid utf-8 sequence of 1 bytes from index 0"},          // overlong
      {"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // surrogate
      {"\xf4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
      {"x\xe2\x82z", "invalid utf-8 sequence of 2 bytes from index 1"},
      {"x\xe2\x82", "incomplete utf-8 byte sequence from index 1"},
  };
  for (const Case& c : cases) {
    auto got = utf8_error(c.bytes);
    if (!c.error) {
      EXPECT_FALSE(got) << c.bytes;
    } else {
      EXPECT_EQ(got.value_or("(valid)"), c.error);
    }
  }
}

TEST(BridgeMessages, OnlyEditorsAndNonBrowsersPassTheOriginCheck) {
  // nullopt stands for a connection without an Origin header. Browsers send that header when they
  // open a WebSocket, so its absence points to another kind of program. An empty origin or the
  // word null is a header that was sent, and is refused. The scheme is compared without regard to
  // case, and pages served from the local machine are refused like other web pages.
  struct Case {
    std::optional<std::string_view> origin;
    bool allowed;
  } cases[] = {
      {std::nullopt, true},
      {"vscode-webview://1n2c3d4e", true},
      {"vscode-file://vscode-app", true},
      {"VSCODE-WEBVIEW://x", true},
      {"tb-app://localhost", true},
      {"https://evil.example", false},
      {"http://127.0.0.1:9274", false},
      {"http://localhost:5174", false},
      {"null", false},
      {"file://", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(editor_origin_allowed(c.origin), c.allowed) << c.origin.value_or("(none)");
}

TEST(EditorBridgeCommands, WithoutTheSenderNothingIsSentAndNobodyIsConnected) {
  // A null sender is an error, while a sender without listeners is a success that reached 0
  // editors; callers have to tell the two apart.
  auto out = send_to_vscode(nullptr, "a", "g", std::nullopt, std::nullopt);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), "WebSocket server not running");
  EXPECT_FALSE(vscode_connected(nullptr));

  auto [pub, first] = make_bridge_channel(64);
  { BridgeSubscription dropped = std::move(first); }
  auto none = send_to_vscode(&pub, "a", "g", std::nullopt, std::nullopt);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.value(), 0u);
  EXPECT_FALSE(vscode_connected(&pub));
  // Connected means at least one live subscription at the time of asking, so the answer changes as
  // soon as this one exists.
  BridgeSubscription editor = pub.subscribe();
  EXPECT_TRUE(vscode_connected(&pub));
  EXPECT_FALSE(editor.try_receive()) << "a message sent while nobody listened is gone";
}

}  // namespace
}  // namespace tb
