/*
 * Plays the browser's side of target attachment: a test sends a Target.attachedToTarget event on
 * the page's connection and checks which commands come back for that session, and in what order.
 * PrepareAndCollect blocks until the newest received command is the one that lets the target run,
 * so that command marks the end of a preparation. The debugger flag sits in process-wide state,
 * and a test that changes it must do so before sending its event.
 */
#include "devtools/cdp/AutomationState.h"
#include "tests/devtools/cdp/EventTestSupport.h"

using namespace korvex::devtools;
using namespace korvex::devtools::testing;

namespace {

std::string Attached(const std::string& sessionId, const std::string& type)
{
    // The id goes in twice and unescaped: "S1" gives session "S1" and target "T-S1".
    return EventText("Target.attachedToTarget",
                     R"({"sessionId":")" + sessionId + R"(","targetInfo":{"targetId":"T-)" + sessionId +
                         R"(","type":")" + type + R"(","url":""},"waitingForDebugger":true})");
}

bool HasRun(const std::vector<std::string>& received)
{
    return !received.empty() && FakeBrowser::MethodOf(received.back()) == "Runtime.runIfWaitingForDebugger";
}

class AttachedSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartEventAutomation();
        page = OpenPage(browser);
        ASSERT_GT(page.connectionId, 0);
    }

    // The state outlives the fixture, so a test that switched the debugger on would otherwise pass
    // that on to the next one.
    void TearDown() override { Automation()->debuggerOff = true; }

    std::vector<std::string> PrepareAndCollect(const std::string& sessionId, const std::string& type)
    {
        browser.SendText(1, Attached(sessionId, type));
        // A fatal assertion cannot be used in a function that returns a value; after a time-out
        // the caller compares whatever did arrive.
        EXPECT_TRUE(browser.WaitForReceived(1, HasRun));
        return browser.Received(1);
    }

    FakeBrowser browser;
    ConnectionRef page;
};

TEST_F(AttachedSession, AFrameIsEnabledAskedForItsChildrenAndLetRun)
{
    const auto commands = PrepareAndCollect("S1", "iframe");
    EXPECT_EQ(Methods(commands), (std::vector<std::string>{"Page.enable", "Runtime.enable", "Target.setAutoAttach",
                                                           "Runtime.runIfWaitingForDebugger"}));
    for (const auto& command : commands) {
        EXPECT_EQ(FakeBrowser::SessionIdOf(command), "S1");
        EXPECT_EQ(command.find(R"({"method":")"), 0u) << command;
    }
    EXPECT_NE(commands[2].find(R"("params":{"autoAttach":true,"waitForDebuggerOnStart":true,"flatten":true})"),
              std::string::npos);
}

TEST_F(AttachedSession, ThePageDebuggerIsEnabledWhenNotSwitchedOff)
{
    Automation()->debuggerOff = false;
    const auto commands = PrepareAndCollect("S2", "page");
    EXPECT_EQ(Methods(commands), (std::vector<std::string>{"Page.enable", "Runtime.enable", "Debugger.enable",
                                                           "Target.setAutoAttach", "Runtime.runIfWaitingForDebugger"}));
}

TEST_F(AttachedSession, OtherTargetsAreOnlyLetRun)
{
    const auto commands = PrepareAndCollect("W1", "service_worker");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(FakeBrowser::MethodOf(commands[0]), "Runtime.runIfWaitingForDebugger");
    EXPECT_EQ(FakeBrowser::SessionIdOf(commands[0]), "W1");
}

TEST_F(AttachedSession, AFrameWhoseEnablingGetsNoReplyIsStillLetRun)
{
    // An empty list sends no reply, so Runtime.enable runs into its time-out. Target.setAutoAttach
    // is then skipped, but the paused target still gets its run command.
    browser.SetResponder([](int, const std::string& command) {
        if (FakeBrowser::MethodOf(command) == "Runtime.enable")
            return std::vector<std::string>{};
        return std::vector<std::string>{"{\"id\":" + std::to_string(FakeBrowser::IdOf(command)) + ",\"result\":{}}"};
    });
    const auto commands = PrepareAndCollect("S3", "iframe");
    EXPECT_EQ(Methods(commands),
              (std::vector<std::string>{"Page.enable", "Runtime.enable", "Runtime.runIfWaitingForDebugger"}));
}

}  // namespace
