// Every failing call and connection leaves a cause a caller can read; a fresh automation layer can
// stand in for the process-wide one.
#include "devtools/cdp/AutomationState.h"
#include "tests/devtools/cdp/CdpTestSupport.h"
#include "tests/support/UnusedPort.h"

#include <future>

using namespace korvex::devtools;
using namespace korvex::devtools::testing;

namespace {

// Used just for the call that is never answered, since that call has to wait the timeout out in
// full.
constexpr int kShortReplyTimeoutMs = 300;
constexpr int kOpenReplyTimeoutMs = 4000;

class FailureCauses : public FakePageTest {
protected:
    // The key is passed as the connection id too, so the helper relies on both numbers of an open
    // page being equal.
    CallResult Evaluate(ConnectionKey key) { return Call(key, R"({"method":"Runtime.evaluate"})", key); }
};

TEST_F(FailureCauses, ABrowserErrorKeepsItsMessageBesideTheReply)
{
    // The answer repeats the id of the command, so it reaches the waiting call even though it
    // holds an error in place of a result.
    browser.SetResponder([](int, const std::string& command) {
        return std::vector<std::string>{"{\"id\":" + std::to_string(FakeBrowser::IdOf(command)) +
                                        R"(,"error":{"code":-32601,"message":"'Foo.bar' wasn't found"}})"};
    });
    const CallResult result = Evaluate(page.connectionKey);
    // An error object still counts as a reply: the code stays kCallReplied, and only result.error
    // tells the caller that the browser refused the command.
    EXPECT_EQ(result.code, kCallReplied);
    EXPECT_EQ(result.error.failure, CdpFailure::BrowserError);
    EXPECT_EQ(result.error.text, "'Foo.bar' wasn't found");
    EXPECT_EQ(Describe(result.error), "browser error: 'Foo.bar' wasn't found");
}

TEST_F(FailureCauses, CallsThatCannotBeMadeSayWhy)
{
    EXPECT_FALSE(Evaluate(page.connectionKey).error) << "a plain reply is no failure";
    EXPECT_EQ(Evaluate(987654321).error.failure, CdpFailure::NotConnected);
    // The connection is live here, so the empty command alone is the cause.
    EXPECT_EQ(Call(page.connectionId, "", page.connectionKey).error.failure, CdpFailure::InvalidCommand);

    // An empty list lets the browser take the command in and answer nothing.
    browser.SetResponder([](int, const std::string&) { return std::vector<std::string>{}; });
    Automation()->replyTimeoutMs = kShortReplyTimeoutMs;
    const CallResult silent = Evaluate(page.connectionKey);
    // The normal timeout must be back before the next call. With 300 ms that call could time out
    // before the connection is dropped and report the wrong cause.
    Automation()->replyTimeoutMs = kReplyTimeoutMs;
    EXPECT_EQ(silent.code, kCallNoReply);
    EXPECT_EQ(silent.error.failure, CdpFailure::TimedOut);

    auto waiting = std::async(std::launch::async, [&] { return Evaluate(page.connectionKey); });
    // The plain call and the silent one were commands 1 and 2, and the two refused calls sent
    // nothing, so a count of 3 shows that the waiting command has arrived. Dropping earlier could
    // end the call before it was sent.
    ASSERT_TRUE(browser.WaitForReceived(1, HasCount(3)));
    browser.DropTcp(1);
    const CallResult dropped = waiting.get();
    EXPECT_EQ(dropped.code, kCallNoReply);
    EXPECT_EQ(dropped.error.failure, CdpFailure::TransportClosed);
    EXPECT_FALSE(dropped.error.text.empty());
}

TEST(ConnectionOpenCause, AFailedOpeningNamesTheStepThatFailed)
{
    StartAutomation(kOpenReplyTimeoutMs);
    FakeBrowser refusing;
    refusing.RejectUpgrades();
    // Nothing listens on the first port, so the TCP connect fails. The second port accepts TCP and
    // then rejects the WebSocket upgrade.
    const struct {
        std::uint16_t port;
        std::string step;
    } cases[] = {
        {static_cast<std::uint16_t>(korvex::test::UnusedPort()), "connect failed"},
        {refusing.Port(), "upgrade failed"},
    };
    for (const auto& [port, step] : cases) {
        CdpError error;
        EXPECT_EQ(OpenConnection("127.0.0.1", port, PagePath("X"), "ws://127.0.0.1/x", &error), 0);
        EXPECT_EQ(error.failure, CdpFailure::TransportClosed) << step;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the rest of the text free.
        EXPECT_EQ(error.text.rfind(step, 0), 0u) << error.text;
    }
}

TEST(ScopedAutomationLayer, StandsInForTheProcessWideLayerWhileItLives)
{
    StartAutomation(kOpenReplyTimeoutMs);
    FakeBrowser browser;
    const ConnectionRef outer = OpenPage(browser, "Outer");
    ASSERT_GT(outer.connectionId, 0);
    AutomationState* processWide = Automation();
    {
        AutomationSettings settings;
        settings.poolThreads = 2;
        settings.agentWorkers = 1;
        // The block around the scope matters: its closing brace destroys the scope, and only then
        // is the outer layer expected back.
        ScopedAutomation scope(settings);
        EXPECT_EQ(Automation(), &scope.State());
        const ConnectionRef inner = OpenPage(browser, "Inner");
        ASSERT_GT(inner.connectionId, 0);
        EXPECT_EQ(Call(inner.connectionId, R"({"method":"Page.enable"})", inner.connectionKey).code, kCallReplied);
        EXPECT_EQ(FindConnection(PagePath("Outer")).connectionId, 0) << "only the scope's connections are reached";
    }
    EXPECT_EQ(Automation(), processWide);
    // The outer connection was opened before the scope and must still answer after it.
    EXPECT_EQ(Call(outer.connectionId, R"({"method":"Page.enable"})", outer.connectionKey).code, kCallReplied);
    EXPECT_EQ(PendingCallCount(), 0u);
}

}  // namespace
