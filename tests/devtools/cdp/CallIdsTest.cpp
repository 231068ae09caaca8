// Runs first in its binary: it checks the very first ids the process hands out.
#include "devtools/cdp/AutomationState.h"
#include "json/jsondom/JsonDom.h"
#include "tests/devtools/cdp/CdpTestSupport.h"

using namespace korvex::devtools;
using namespace korvex::devtools::testing;
using korvex::json::JsonDocument;
using korvex::json::JsonStringBuffer;
using korvex::json::JsonWriter;

namespace {

constexpr int kReplyTimeoutMs = 4000;

}  // namespace

// One counter serves both connections and the four ways to send: text, writer, document and Send.
// The ids therefore run 1, 3, 4 on the first connection and 2 on the second.
TEST(CallIds, TheProcessCountsFromOneAcrossFormsAndConnections)
{
    StartAutomation(kReplyTimeoutMs);
    // A layer of its own counts from one, whatever the process did before.
    AutomationSettings settings;
    settings.replyTimeoutMs = kReplyTimeoutMs;
    settings.poolThreads = 2;
    settings.agentWorkers = 1;
    const ScopedAutomation fresh(settings);
    FakeBrowser browser;
    const ConnectionRef first = OpenPage(browser, "A");
    const ConnectionRef second = OpenPage(browser, "B");
    ASSERT_GT(first.connectionId, 0);
    ASSERT_GT(second.connectionId, 0);
    EXPECT_EQ(first.connectionKey, first.connectionId);

    const CallResult literal = Call(first.connectionId, R"({"method":"Page.enable"})", first.connectionKey);
    EXPECT_EQ(literal.code, kCallReplied);
    EXPECT_EQ(literal.reply, R"({"id":1,"result":{}})");

    JsonStringBuffer buffer;
    JsonWriter writer;
    ASSERT_TRUE(buffer.Create());
    ASSERT_TRUE(writer.Create(buffer.GetHandle()));
    // Two objects are started but only the inner one is ended. The call adds the id to the open
    // outer object and closes it, which is why the id comes last in the text expected on the
    // second connection.
    writer.StartObject();
    writer.Key("method");
    writer.String("Page.navigate");
    writer.Key("params");
    writer.StartObject();
    writer.Key("url");
    writer.String("u");
    writer.EndObject();
    EXPECT_EQ(Call(second.connectionId, writer, buffer, second.connectionKey).code, kCallReplied);

    JsonDocument document;
    ASSERT_TRUE(document.Parse(R"({"method":"Runtime.evaluate","params":{"expression":"1"}})"));
    EXPECT_EQ(Call(first.connectionId, document, first.connectionKey).code, kCallReplied);

    JsonDocument sent;
    ASSERT_TRUE(sent.Parse(R"({"method":"Page.bringToFront"})"));
    EXPECT_TRUE(Send(first.connectionId, sent));

    // Send does not wait for a reply, so its message may still be on the way. The second
    // connection needs no such wait, because its call has already been answered.
    ASSERT_TRUE(browser.WaitForReceived(1, HasCount(3)));
    // Literal text gets the id in front of its first member, while a document gets it appended.
    EXPECT_EQ(browser.Received(1), (std::vector<std::string>{
                                       R"({"id":1,"method":"Page.enable"})",
                                       R"({"method":"Runtime.evaluate","params":{"expression":"1"},"id":3})",
                                       R"({"method":"Page.bringToFront","id":4})",
                                   }));
    EXPECT_EQ(browser.Received(2),
              (std::vector<std::string>{R"({"method":"Page.navigate","params":{"url":"u"},"id":2})"}));
}

// From 0x7FFFFFFE the next id is 2147483647, the largest signed 32-bit value, and the one after it
// is 1: the count skips 0 and negative numbers.
TEST(CallIds, IdsStayBelowTwoToTheThirtyFirst)
{
    StartAutomation(kReplyTimeoutMs);
    AutomationState& state = *Automation();
    std::int64_t saved = 0;
    {
        std::lock_guard lock(state.callIdLock);
        saved = state.lastCallId;
        state.lastCallId = 0x7FFFFFFE;
    }
    EXPECT_EQ(NextCallId(state), 0x7FFFFFFF);
    EXPECT_EQ(NextCallId(state), 1);
    std::lock_guard lock(state.callIdLock);
    // Later tests in the process share this counter, so it goes on from where it stood.
    state.lastCallId = saved;
}

TEST(CallIds, ASecondInitChangesNothing)
{
    StartAutomation(kReplyTimeoutMs);
    AutomationSettings other;
    // Both values differ from those set above (4000 and false), so either one taking effect would
    // show.
    other.replyTimeoutMs = 5;
    other.debuggerOff = true;
    InitAutomation(other);
    EXPECT_TRUE(IsAutomationReady());
    EXPECT_EQ(ReplyTimeoutMs(), kReplyTimeoutMs);
    EXPECT_FALSE(DebuggerOff());
}
