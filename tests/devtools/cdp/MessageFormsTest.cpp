/*
 * Checks the form of messages in both directions. Table-driven cases cover how non-ASCII text is
 * escaped, how an incoming message is sorted by its first characters, and how a reply's id is read
 * from there. The fixture tests then open a page on a fake browser and compare the upgrade request
 * and the commands that arrive with what was asked for. Commands that must not be sent are
 * followed by a good one, whose place in the browser's list shows that nothing went out before it.
 */
#include "devtools/cdp/EscapeNonAscii.h"
#include "devtools/cdp/MessageHead.h"
#include "json/jsondom/JsonDom.h"
#include "tests/devtools/cdp/CdpTestSupport.h"

#include <algorithm>

using namespace korvex::devtools;
using namespace korvex::devtools::testing;

namespace {

constexpr int kReplyTimeoutMs = 4000;

struct EscapeCase {
    std::string text;
    std::string escaped;
};

class EscapeNonAsciiCases : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeNonAsciiCases, WritesEveryNonAsciiCharacterAsLowercaseEscapes)
{
    EXPECT_EQ(EscapeNonAscii(GetParam().text), GetParam().escaped);
}

// Two literals are split because a hex escape takes in every hex digit after it, so "\xAD"
// directly followed by A would be read as one number. Bytes C3 A9 give 00e9. U+1F600 lies above
// FFFF and needs a surrogate pair: less 10000 it is F600, whose upper ten bits 3D give d83d and
// lower ten bits 200 give de00. A cut-off but so far valid sequence such as E4 B8 counts as one
// replacement, while C0 can never start a character, so C0 and AF count separately.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeNonAsciiCases,
    ::testing::Values(EscapeCase{"\xE4\xB8\xAD" "A", "\\u4e2dA"},
                      EscapeCase{R"({"method":"Page.enable"})", R"({"method":"Page.enable"})"},
                      EscapeCase{"\xC3\xA9", "\\u00e9"},
                      EscapeCase{"\xE2\x80\xA8", "\\u2028"},
                      EscapeCase{"\xF0\x9F\x98\x80", "\\ud83d\\ude00"},
                      EscapeCase{"a\xFF" "b", "a\\ufffdb"},
                      EscapeCase{"\xE4\xB8", "\\ufffd"},
                      EscapeCase{"\xC0\xAF", "\\ufffd\\ufffd"},
                      // One replacement per maximal subpart, as the program's other readers count them.
                      EscapeCase{"\xED\xA0\x80", "\\ufffd\\ufffd\\ufffd"},
                      EscapeCase{"\xE0\x96\x87 ", "\\ufffd\\ufffd\\ufffd "},
                      EscapeCase{"\xE4\xE6\x96\x87", "\\ufffd\\u6587"},
                      EscapeCase{"", ""}));

struct HeadCase {
    std::string message;
    MessageKind kind;
};

class ClassifyCases : public ::testing::TestWithParam<HeadCase> {};

// The kind follows from the start of the text, so a long message need not be parsed to be sorted.
TEST_P(ClassifyCases, ReadsOnlyTheHead)
{
    EXPECT_EQ(ClassifyMessage(GetParam().message), GetParam().kind);
}

// The second reply contains an event name in its value but begins with an id, so it stays a reply.
// In the case with the long frame id, the params push the method name out of the head, and a known
// event is dropped. Page.lifecycleEvent has its method in front and is dropped all the same.
INSTANTIATE_TEST_SUITE_P(
    Messages, ClassifyCases,
    ::testing::Values(
        HeadCase{R"({"id":7,"result":{}})", MessageKind::Reply},
        HeadCase{R"({"id":7,"result":{"result":{"value":"Runtime.consoleAPICalled"}}})", MessageKind::Reply},
        HeadCase{R"({"method":"Page.frameStoppedLoading","params":{"frameId":"F"}})", MessageKind::Event},
        HeadCase{R"({"method":"Target.attachedToTarget","params":{}})", MessageKind::Event},
        HeadCase{R"({"method":"Fetch.requestPaused","params":{}})", MessageKind::Event},
        HeadCase{R"({"method":"Network.loadingFinished","params":{}})", MessageKind::Event},
        HeadCase{R"({"method":"Runtime.consoleAPICalled","params":{}})", MessageKind::Event},
        HeadCase{R"({"error":{"code":-32700,"message":"bad"}})", MessageKind::ErrorReply},
        HeadCase{R"({"method":"Page.lifecycleEvent","params":{}})", MessageKind::Dropped},
        HeadCase{R"({"params":{"frameId":"0123456789012345678901234"},"method":"Page.frameStoppedLoading"})",
                 MessageKind::Dropped},
        HeadCase{"", MessageKind::Dropped}));

struct IdCase {
    std::string message;
    std::int64_t id;
};

class ReplyIdCases : public ::testing::TestWithParam<IdCase> {};

// A result of 0 stands for no usable id, so 0 itself cannot serve as the id of a call.
TEST_P(ReplyIdCases, TakesTheDigitsBeforeTheFirstComma)
{
    EXPECT_EQ(ReplyIdFromHead(GetParam().message), GetParam().id);
}

// The largest 32-bit signed value is still read. Without a comma, with a minus sign or with a
// quoted id the result is 0. The 60 spaces put the comma beyond the head, which counts as having
// no comma.
INSTANTIATE_TEST_SUITE_P(Replies, ReplyIdCases,
                         ::testing::Values(IdCase{R"({"id":12,"result":{}})", 12},
                                           IdCase{R"({"id":2147483647,"error":{}})", 2147483647},
                                           IdCase{R"({"id":12})", 0},
                                           IdCase{R"({"id":0,"result":{}})", 0},
                                           IdCase{R"({"id":-3,"result":{}})", 0},
                                           IdCase{R"({"id":"x","result":{}})", 0},
                                           IdCase{R"({"id":12)" + std::string(60, ' ') + ",", 0}));

class MessageForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartAutomation(kReplyTimeoutMs);
        page = OpenPage(browser);
        ASSERT_GT(page.connectionId, 0);
    }

    // The count starts at 1, so LastReceived(2) gives received[1] of the browser's connection 1.
    // If too little arrived, the result is an empty string instead of a read past the end. EXPECT
    // is used because ASSERT cannot stand in a function that returns a value.
    std::string LastReceived(std::size_t count)
    {
        EXPECT_TRUE(browser.WaitForReceived(1, HasCount(count)));
        auto received = browser.Received(1);
        return received.size() >= count ? received[count - 1] : std::string();
    }

    FakeBrowser browser;
    ConnectionRef page;
};

TEST_F(MessageForms, TheUpgradeRequestIsWhatTheBrowserAccepts)
{
    ASSERT_TRUE(browser.WaitForConnections(1));
    ASSERT_EQ(browser.Upgrades().size(), 1u);
    const FakeBrowser::Upgrade upgrade = browser.Upgrades().front();
    EXPECT_EQ(upgrade.target, "/devtools/page/T1");
    auto header = [&](const std::string& name) {
        for (const auto& [key, value] : upgrade.headers) {
            std::string lower = key;
            // Header names are compared in lower case since HTTP ignores their case. The unsigned
            // char parameter matters because tolower is undefined for negative values.
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            if (lower == name)
                return value;
        }
        // The explicit std::string gives both returns the same type, which the lambda's deduced
        // return type requires.
        return std::string("(none)");
    };
    EXPECT_EQ(header("host"), "127.0.0.1:" + std::to_string(browser.Port()));
    EXPECT_EQ(header("sec-websocket-version"), "13");
    // The WebSocket key is 16 bytes in base64, which makes 24 characters with padding.
    EXPECT_EQ(header("sec-websocket-key").size(), 24u);
    // Chromium browsers can refuse a DevTools connection because of its Origin header, so none may
    // be sent.
    EXPECT_EQ(header("origin"), "(none)");
    // With no extension offered, the browser may not compress its frames.
    EXPECT_EQ(header("sec-websocket-extensions"), "(none)");
}

TEST_F(MessageForms, NonAsciiGoesOutEscapedAndTheLiteralFormPutsTheIdFirst)
{
    const CallResult result =
        Call(page.connectionId, "{\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"'\xE4\xB8\xAD'\"}}",
             page.connectionKey);
    ASSERT_EQ(result.code, kCallReplied);
    const std::string sent = LastReceived(1);
    EXPECT_NE(sent.find(R"("expression":"'\u4e2d'")"), std::string::npos) << sent;
    EXPECT_EQ(sent.rfind("{\"id\":", 0), 0u) << sent;

    // An empty object gets the id alone.
    EXPECT_EQ(Call(page.connectionId, "{}", page.connectionKey).code, kCallReplied);
    // The first six characters are {"id": so the digits start at index 6, and stoll stops at the
    // closing brace.
    EXPECT_EQ(browser.IdOf(LastReceived(2)), std::stoll(LastReceived(2).substr(6)));
    EXPECT_EQ(LastReceived(2).back(), '}');
    // A comma after the id would leave invalid JSON when the object has no other members.
    EXPECT_EQ(LastReceived(2).find(','), std::string::npos);
}

TEST_F(MessageForms, NothingIsSentForAnEmptyOrUnfinishedCommand)
{
    EXPECT_EQ(Call(page.connectionId, "", page.connectionKey).code, kCallNotSent);

    // A writer whose inner object is still open would close only that one: not valid JSON.
    korvex::json::JsonStringBuffer buffer;
    korvex::json::JsonWriter writer;
    buffer.Create();
    writer.Create(buffer.GetHandle());
    writer.StartObject();
    writer.Key("params");
    writer.StartObject();
    EXPECT_EQ(Call(page.connectionId, writer, buffer, page.connectionKey).code, kCallNotSent);

    korvex::json::JsonDocument notAnObject;
    notAnObject.Parse("[1]");
    // "[1]" is valid JSON, but an array has no place for an id member.
    EXPECT_FALSE(Send(page.connectionId, notAnObject));

    // The next real command is the first thing the browser sees.
    EXPECT_EQ(Call(page.connectionId, R"({"method":"Page.enable"})", page.connectionKey).code, kCallReplied);
    EXPECT_EQ(browser.MethodOf(LastReceived(1)), "Page.enable");
    // The reply to the last command has arrived, so an earlier command on this connection would be
    // in the list by now.
    EXPECT_EQ(browser.Received(1).size(), 1u);
}

TEST_F(MessageForms, ACallOnAKeyWithoutSlotSendsNothing)
{
    // The connection id is valid in both refused calls. The key alone is wrong, once unknown and
    // once 0, and that must stop the call before anything is written.
    EXPECT_EQ(Call(page.connectionId, R"({"method":"Page.enable"})", page.connectionKey + 1000000).code, kCallNotSent);
    EXPECT_EQ(Call(page.connectionId, R"({"method":"Page.enable"})", 0).code, kCallNotSent);
    EXPECT_EQ(Call(page.connectionId, R"({"method":"Runtime.enable"})", page.connectionKey).code, kCallReplied);
    EXPECT_EQ(browser.Received(1).size(), 1u);
}

TEST_F(MessageForms, PagesOfOneTargetShareTheirConnection)
{
    // Looking up the path gives back the id and key of the open connection, while an unknown path
    // gives connection id 0.
    const ConnectionRef found = FindConnection(PagePath("T1"));
    EXPECT_EQ(found.connectionId, page.connectionId);
    EXPECT_EQ(found.connectionKey, page.connectionKey);
    EXPECT_TRUE(IsConnectionAlive(page.connectionId));
    EXPECT_EQ(FindConnection(PagePath("unknown")).connectionId, 0);
}

}  // namespace
