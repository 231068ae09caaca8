/*
 * Checks that calls waiting for a reply end early, not at their time-out, when their connection
 * goes away or their worker is stopped. The fixture opens one page on a fake browser that stays
 * silent, so a waiting call can end only by the event under test. The tests then start calls, end
 * the connection in different ways and share one set of checks on the result. Two further tests
 * cover connections that fail to open and must leave nothing registered under their path.
 */
#include "devtools/cdp/AutomationState.h"
#include "platform/core/Worker.h"
#include "tests/devtools/cdp/CdpTestSupport.h"

#include <boost/asio.hpp>

#include <future>
#include <optional>

using namespace korvex::devtools;
using namespace korvex::devtools::testing;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kReplyTimeoutMs = 4000;
constexpr int kWaitingCalls = 5;

class ConnectionEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartAutomation(kReplyTimeoutMs);
        // A call that is not ended early waits out a time-out no machine reaches by slowness alone.
        generous.emplace();
        // This browser never answers.
        browser.SetResponder([](int, const std::string&) { return std::vector<std::string>{}; });
        page = OpenPage(browser);
        ASSERT_GT(page.connectionId, 0);
    }

    // Starts calls that wait for replies that never come, and returns once the browser has them all.
    std::vector<std::future<CallResult>> StartWaitingCalls()
    {
        // Call blocks its thread, so each call gets its own. std::launch::async is needed: a
        // deferred call would not start before get(), and the wait below would never see it.
        std::vector<std::future<CallResult>> calls;
        for (int i = 0; i < kWaitingCalls; ++i)
            calls.push_back(std::async(std::launch::async, [this] {
                return Call(page.connectionId, R"({"method":"Runtime.evaluate"})", page.connectionKey);
            }));
        // Without this wait the connection could end before some calls were sent, and those would
        // report kCallNotSent instead of kCallNoReply.
        EXPECT_TRUE(browser.WaitForReceived(1, HasCount(kWaitingCalls)));
        return calls;
    }

    // Every call ends without reply, well before its time-out, and the connection is forgotten.
    void ExpectEndedAtOnce(std::vector<std::future<CallResult>>& calls, Clock::time_point since)
    {
        // get() blocks until its call has ended, so the time measured below covers the slowest of
        // the five.
        for (auto& call : calls)
            EXPECT_EQ(call.get().code, kCallNoReply);
        EXPECT_LT(Clock::now() - since, std::chrono::milliseconds(GenerousReplyTimeout::kMs));
        EXPECT_TRUE(WaitUntil([&] { return FindConnection(PagePath("T1")).connectionId == 0; }));
        // page still holds the old id and key, which must no longer reach anything once the
        // connection is forgotten.
        EXPECT_EQ(Call(page.connectionId, R"({"method":"Page.enable"})", page.connectionKey).code, kCallNotSent);
        EXPECT_EQ(PendingCallCount(), 0u);
    }

    FakeBrowser browser;
    ConnectionRef page;
    // Optional because it is built in SetUp, after StartAutomation, and not together with the
    // fixture.
    std::optional<GenerousReplyTimeout> generous;
};

TEST_F(ConnectionEnd, ACloseFrameEndsTheWaitingCalls)
{
    auto calls = StartWaitingCalls();
    const auto since = Clock::now();
    browser.SendClose(1);
    ExpectEndedAtOnce(calls, since);
}

TEST_F(ConnectionEnd, ALostTcpConnectionEndsTheWaitingCalls)
{
    auto calls = StartWaitingCalls();
    const auto since = Clock::now();
    browser.DropTcp(1);
    ExpectEndedAtOnce(calls, since);
}

TEST_F(ConnectionEnd, ClosingByPathEndsTheWaitingCallsAndTheConnection)
{
    auto calls = StartWaitingCalls();
    const auto since = Clock::now();
    CloseConnection(PagePath("T1"));
    EXPECT_TRUE(WaitUntil([&] { return !IsConnectionAlive(page.connectionId); }));
    ExpectEndedAtOnce(calls, since);
    EXPECT_TRUE(browser.WaitForClosed(1));
}

TEST_F(ConnectionEnd, ADroppedConnectionIsReleasedByItsCloseHandler)
{
    auto calls = StartWaitingCalls();
    const auto since = Clock::now();
    EXPECT_TRUE(DropConnection(page.connectionId));
    ExpectEndedAtOnce(calls, since);
    // The first drop returned true. By now the shared checks have waited until the connection was
    // forgotten, so a second drop finds nothing and returns false.
    EXPECT_FALSE(DropConnection(page.connectionId));
}

TEST_F(ConnectionEnd, AStopRequestEndsTheCallOfItsWorker)
{
    std::promise<CallResult> result;
    auto worker = korvex::platform::StartWorker([&] {
        result.set_value(Call(page.connectionId, R"({"method":"Runtime.evaluate"})", page.connectionKey));
    });
    // The stop must meet a call that is already waiting, so the browser has to hold its command
    // first.
    ASSERT_TRUE(browser.WaitForReceived(1, HasCount(1)));
    const auto since = Clock::now();
    korvex::platform::StopWorker(worker);
    EXPECT_EQ(result.get_future().get().code, kCallNoReply);
    EXPECT_LT(Clock::now() - since, std::chrono::milliseconds(GenerousReplyTimeout::kMs));
    // The worker uses result and page by reference, so it is joined before they go out of scope.
    korvex::platform::JoinWorker(worker);
    EXPECT_EQ(PendingCallCount(), 0u);
    EXPECT_TRUE(IsConnectionAlive(page.connectionId)) << "only the call ends, not the connection";
}

TEST(ConnectionOpen, NobodyListeningFailsWithoutLeavingTheConnectionBehind)
{
    StartAutomation(kReplyTimeoutMs);
    std::uint16_t port = 0;
    {
        boost::asio::io_context io;
        // Port 0 lets the system pick a free port. The acceptor closes at the end of this block,
        // which leaves a port number where nobody listens.
        boost::asio::ip::tcp::acceptor unused(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        port = unused.local_endpoint().port();
    }
    EXPECT_EQ(OpenConnection("127.0.0.1", port, PagePath("gone"), "ws://x"), 0);
    EXPECT_EQ(FindConnection(PagePath("gone")).connectionId, 0);
    EXPECT_EQ(OpenConnection("", port, PagePath("gone"), "ws://x"), 0);
}

TEST(ConnectionOpen, ARefusedUpgradeFailsAtOnceWithoutLeavingTheConnectionBehind)
{
    StartAutomation(kReplyTimeoutMs);
    FakeBrowser browser;
    browser.RejectUpgrades();
    const auto since = Clock::now();
    EXPECT_EQ(OpenPage(browser, "refused").connectionId, 0);
    // The refusal itself must end the attempt. An implementation that only waited for a successful
    // upgrade would also return 0, but late.
    EXPECT_LT(Clock::now() - since, std::chrono::milliseconds(5000)) << "no need to wait out the upgrade limit";
    EXPECT_EQ(FindConnection(PagePath("refused")).connectionId, 0);
}

}  // namespace
