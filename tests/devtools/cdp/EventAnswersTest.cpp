// What the layer sends on its own in answer to events, and the lists it keeps of child sessions and
// page-wide settings.
#include "devtools/cdp/CdpEventDispatcher.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/cdp/EventHandlers.h"
#include "devtools/cdp/SessionSettings.h"
#include "json/jsondom/JsonDocument.h"
#include "tests/devtools/cdp/EventTestSupport.h"

using namespace korvex::devtools;
using namespace korvex::devtools::testing;

namespace {

// Counts overlapping matches too, as the search resumes one character after each hit: "aa" occurs
// twice in "aaa".
std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class EventAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartEventAutomation();
        key = OpenKey(browser, "A");
    }

    // The first command the browser got with that method.
    std::string Received(const std::string& method)
    {
        // Looks through the whole list, not just its last entry, because the browser may have
        // received other commands before or after the wanted one.
        const auto isMethod = [&](const std::vector<std::string>& received) {
            for (const auto& command : received)
                if (FakeBrowser::MethodOf(command) == method)
                    return true;
            return false;
        };
        EXPECT_TRUE(browser.WaitForReceived(1, isMethod)) << method;
        for (const auto& command : browser.Received(1))
            if (FakeBrowser::MethodOf(command) == method)
                return command;
        // Reached only after the wait above has already recorded a failure. The empty string lets
        // the calling test go on to its own checks without a crash.
        return {};
    }

    FakeBrowser browser;
    ConnectionKey key = 0;
};

// With no interception dispatcher set, the layer itself must continue the request, or the page
// would hang on it. The closing brace in the expected params shows that only the request id is
// passed on, not the rest of the event.
TEST_F(EventAnswers, APausedRequestWithoutDispatcherIsLetGoOn)
{
    browser.SendText(1, EventText("Fetch.requestPaused", R"({"requestId":"interception-7","request":{}})", "S1"));
    const std::string command = Received("Fetch.continueRequest");
    EXPECT_EQ(FakeBrowser::SessionIdOf(command), "S1");
    EXPECT_NE(command.find(R"("params":{"requestId":"interception-7"})"), std::string::npos) << command;
}

TEST_F(EventAnswers, AnAnswerGetsOneMethodAndTheEventsSessionWhateverItHeld)
{
    SetDialogOpeningHandler(
        key,
        [](std::string& answer, auto&&...) {
            // Method, session and id are all set to wrong values here. The layer must replace them
            // and not append its own, since duplicate keys would leave it to the JSON reader which
            // one counts.
            answer = R"({"method":"Other.method","sessionId":"forged","id":3,"params":{"accept":true}})";
        },
        "t");
    browser.SendText(1, EventText("Page.javascriptDialogOpening", R"({"message":"m","type":"alert"})", "S2"));
    const std::string command = Received("Page.handleJavaScriptDialog");
    EXPECT_EQ(Occurrences(command, "\"method\""), 1u) << command;
    EXPECT_EQ(Occurrences(command, "\"sessionId\""), 1u) << command;
    // The quotes belong to the searched text, so "sessionId" is not counted as an "id".
    EXPECT_EQ(Occurrences(command, "\"id\""), 1u) << command;
    EXPECT_EQ(FakeBrowser::SessionIdOf(command), "S2");
}

TEST_F(EventAnswers, TheDocumentFormReplacesAnIdTheCommandHadAlready)
{
    korvex::json::JsonDocument command;
    ASSERT_TRUE(command.Parse(R"({"id":5,"method":"Page.enable"})"));
    // The reply is matched by id, so kCallReplied shows that the command went out with an id the
    // layer was waiting for.
    EXPECT_EQ(Call(key, command, key).code, kCallReplied);
    const std::string sent = Received("Page.enable");
    EXPECT_EQ(Occurrences(sent, "\"id\""), 1u) << sent;
}

// S1 leaves the list by its session id and S2 by its target id, because the two ending events name
// the child differently. The list keeps the order of attachment, which the index checks rely on.
TEST_F(EventAnswers, ChildSessionsAreListedFromAttachUntilDetachOrDestruction)
{
    const auto attach = [&](const std::string& session, const std::string& target) {
        browser.SendText(1, EventText("Target.attachedToTarget", R"({"sessionId":")" + session +
                                                                     R"(","targetInfo":{"targetId":")" + target +
                                                                     R"(","type":"iframe"},"waitingForDebugger":true})"));
    };
    attach("S1", "T1");
    attach("S2", "T2");
    ASSERT_TRUE(WaitUntil([&] { return ChildSessionsOf(key).size() == 2u; }));
    EXPECT_EQ(ChildSessionsOf(key)[0].targetId, "T1");
    EXPECT_EQ(ChildSessionsOf(key)[1].type, "iframe");

    browser.SendText(1, EventText("Target.detachedFromTarget", R"({"sessionId":"S1"})"));
    browser.SendText(1, EventText("Target.targetDestroyed", R"({"targetId":"T2"})"));
    EXPECT_TRUE(WaitUntil([&] { return ChildSessionsOf(key).empty(); }));
}

// Fills only the first text and the first number, which is enough to tell the settings in these
// tests apart.
SessionSetting Setting(int kind, ConnectionKey key, std::string text = {}, double number = 0)
{
    SessionSetting setting;
    setting.kind = kind;
    setting.connectionKey = key;
    setting.texts[0] = std::move(text);
    setting.numbers = {number};
    return setting;
}

TEST_F(EventAnswers, SingleValueSettingsReplaceAndListSettingsAccumulate)
{
    RecordSessionSetting(Setting(kGeolocation, key, {}, 1));
    RecordSessionSetting(Setting(kGeolocation, key, {}, 2));
    RecordSessionSetting(Setting(kInterceptionPattern, key, "*.js"));
    RecordSessionSetting(Setting(kInterceptionPattern, key, "*.css"));
    // A repeated pattern adds no entry and does not move the first one: "*.js" is still listed
    // before "*.css" below.
    RecordSessionSetting(Setting(kInterceptionPattern, key, "*.js"));
    SessionSetting breakpoint = Setting(kBreakpointByUrl, key, "app.js");
    breakpoint.breakpointId = "bp-1";
    RecordSessionSetting(breakpoint);
    // Only the text changes while the breakpoint id stays "bp-1", so this record must overwrite
    // the previous one.
    breakpoint.texts[0] = "moved.js";
    RecordSessionSetting(breakpoint);
    RecordSessionSetting(Setting(kNewDocumentScript, key, "one"));
    RecordSessionSetting(Setting(kNewDocumentScript, key, "two"));

    const auto settings = SessionSettingsOf(key);
    // Nine records leave six settings: one geolocation, two patterns, one breakpoint and two
    // scripts.
    ASSERT_EQ(settings.size(), 6u);
    EXPECT_EQ(settings[0].Number(0), 2) << "the later geolocation replaced the earlier";
    EXPECT_EQ(settings[1].texts[0], "*.js");
    EXPECT_EQ(settings[2].texts[0], "*.css");
    EXPECT_EQ(settings[3].texts[0], "moved.js") << "the same breakpoint id replaces";
    EXPECT_GT(settings[4].sequence, 0);
    EXPECT_EQ(settings[5].sequence, settings[4].sequence + 1) << "script numbers follow the process-wide sequence";

    // With a predicate only the matching settings of that kind go; without one, as in the next
    // call, the whole kind goes. Six settings minus "*.js" and the geolocation leave four, with
    // "*.css" now first.
    ForgetSessionSettings(key, kInterceptionPattern, [](const SessionSetting& s) { return s.texts[0] == "*.js"; });
    ForgetSessionSettings(key, kGeolocation);
    const auto left = SessionSettingsOf(key);
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(left[0].texts[0], "*.css");
}

}  // namespace
