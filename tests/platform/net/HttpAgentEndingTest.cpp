/*
 * Ends connections at different stages and from different sides, and checks the reason, the user
 * word and that the close handler runs once. One table-driven test covers upgraded connections;
 * the single tests cover a refused TCP connection, a refused upgrade, a handler that says no, an
 * early disconnect and sending after a graceful close. They act first, then wait for the recorder
 * to log the close, and read the log after that, since an end is reported from another thread.
 */
#include "platform/net/HttpAgent.h"
#include "tests/platform/net/AgentRecorder.h"
#include "tests/platform/net/TestWebSocketServer.h"
#include "tests/support/UnusedPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

namespace korvex::platform {
namespace {

using test::AgentRecorder;
using test::ServerSession;
using test::TestWebSocketServer;

using test::kPath;
using test::OpenUpgraded;

// The first two come from the server, the next two from a call to Disconnect, and the last from a
// handler's return value.
enum class Ending { ServerCloseFrame, ServerDropsTcp, ForcedDisconnect, GracefulDisconnect, HandlerAnswersClose };

struct EndingCase {
    const char* name;
    Ending ending;
    // A close asked for by the client counts as Requested, whether through Disconnect or a
    // handler; one by the server as PeerClosed, with or without a close frame.
    CloseReason reason;
};

class HttpAgentEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(HttpAgentEnding, EndsOnceWithItsReason) {
    const Ending ending = GetParam().ending;
    std::promise<bool> serverSawCloseFrame;
    // The server runs the same session code for the second connection below. The flag lets just
    // the first one fill the promise, because setting a promise twice throws.
    std::atomic<bool> firstSession{true};
    TestWebSocketServer server([&](ServerSession& session) {
        if (!session.Read()) return;  // the test's "start"
        if (ending == Ending::ServerCloseFrame) return session.Close();
        if (ending == Ending::ServerDropsTcp) return session.Drop();
        // This answer is what triggers the close in the handler case, and what the disconnect
        // cases wait for.
        session.Write("answer");
        bool closeFrame = false;
        // The loop ends when the client has gone, and closeFrame then tells whether it said
        // goodbye or just dropped the connection.
        while (session.Read(&closeFrame)) {
        }
        if (firstSession.exchange(false)) serverSawCloseFrame.set_value(closeFrame);
    });
    AgentRecorder recorder;
    if (ending == Ending::HandlerAnswersClose) {
        recorder.messageHook = [](HttpAgent&, ConnectionId, const std::string&) { return HandlerResult::Close; };
    }
    HttpAgent agent(recorder.Handlers(), 4);
    const ConnectionId id = OpenUpgraded(agent, recorder, server.Port(), 5);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(agent.SendWebSocketMessage(id, "start"));
    if (ending == Ending::ForcedDisconnect || ending == Ending::GracefulDisconnect) {
        // With the answer received, the disconnect hits a connection that has carried data both
        // ways.
        ASSERT_TRUE(recorder.WaitForMessages(id, 1));
        // The second argument chooses the way: true for the forced end, false for the graceful
        // one.
        EXPECT_TRUE(agent.Disconnect(id, ending == Ending::ForcedDisconnect));
    }
    ASSERT_TRUE(recorder.WaitForClose(id));

    EXPECT_EQ(recorder.Log(id).closeReason, GetParam().reason);
    // The word given to Connect must still be readable when the close handler runs.
    EXPECT_EQ(recorder.Log(id).userWordAtClose, 5);
    EXPECT_FALSE(agent.IsConnected(id));
    EXPECT_FALSE(agent.IsUpgraded(id));
    // After the close was reported, calls with the old id have to fail by returning false.
    EXPECT_FALSE(agent.SendWebSocketMessage(id, "late"));
    EXPECT_FALSE(agent.Disconnect(id)) << "an ended connection cannot be closed again";

    // A full round trip on a second connection lets any stray second close show up.
    const ConnectionId other = OpenUpgraded(agent, recorder, server.Port());
    ASSERT_NE(other, 0);
    ASSERT_TRUE(agent.SendWebSocketMessage(other, "start"));
    ASSERT_TRUE(agent.Disconnect(other));
    ASSERT_TRUE(recorder.WaitForClose(other));
    // Counted after the second connection has come and gone, so that a repeated close of the first
    // would have had time to be logged.
    EXPECT_EQ(recorder.Log(id).closes, 1);
    // The other endings don't check for a close frame; in the two server endings the session
    // returns before it could fill the promise.
    if (ending == Ending::GracefulDisconnect) {
        auto sawCloseFrame = serverSawCloseFrame.get_future();
        ASSERT_EQ(sawCloseFrame.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_TRUE(sawCloseFrame.get()) << "a graceful disconnect sends a close frame";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, HttpAgentEnding,
    ::testing::Values(EndingCase{"ServerCloseFrame", Ending::ServerCloseFrame, CloseReason::PeerClosed},
                      EndingCase{"ServerDropsTcp", Ending::ServerDropsTcp, CloseReason::PeerClosed},
                      EndingCase{"ForcedDisconnect", Ending::ForcedDisconnect, CloseReason::Requested},
                      EndingCase{"GracefulDisconnect", Ending::GracefulDisconnect, CloseReason::Requested},
                      EndingCase{"HandlerAnswersClose", Ending::HandlerAnswersClose, CloseReason::Requested}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpAgent, AFrameRefusedAfterAGracefulDisconnectIsReportedAsNotSent) {
    std::promise<std::vector<std::string>> received;
    TestWebSocketServer server([&](ServerSession& session) {
        std::vector<std::string> messages;
        while (auto message = session.Read()) messages.push_back(std::move(*message));
        // Set when reading ends, that is, after everything sent ahead of the close has been taken
        // in.
        received.set_value(std::move(messages));
    });
    AgentRecorder recorder;
    HttpAgent agent(recorder.Handlers(), 2);
    const ConnectionId id = OpenUpgraded(agent, recorder, server.Port());
    ASSERT_NE(id, 0);
    // False asks for the graceful close, which returns while the connection may still be ending;
    // the loop below sends into that gap.
    ASSERT_TRUE(agent.Disconnect(id, false));
    // Frames taken before the close go out ahead of the close frame; from the first refusal on,
    // nothing more is taken.
    std::size_t accepted = 0;
    while (agent.SendWebSocketMessage(id, "after")) ++accepted;

    auto messages = received.get_future();
    ASSERT_EQ(messages.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The count may be 0 if the first send is already refused. What matters is that true means
    // delivered and false means not sent.
    EXPECT_EQ(messages.get().size(), accepted) << "every frame reported as sent arrived, and no other";
    ASSERT_TRUE(recorder.WaitForClose(id));
}

TEST(HttpAgent, ConnectionRefusedEndsWithoutHandShake) {
    AgentRecorder recorder;
    HttpAgent agent(recorder.Handlers(), 2);
    // An unused port has no listener, so TCP is refused and the connection ends before the
    // handshake handler could run.
    const ConnectionId id = agent.Connect("127.0.0.1", static_cast<std::uint16_t>(korvex::test::UnusedPort()), 3);
    ASSERT_NE(id, 0) << "the id comes at once; the failure later";
    // The refusal may already have ended the connection, and then the request is not taken.
    agent.SendUpgradeRequest(id, kPath);
    ASSERT_TRUE(recorder.WaitForClose(id));
    const test::ConnectionLog log = recorder.Log(id);
    EXPECT_EQ(log.handShakes, 0);
    EXPECT_EQ(log.closeReason, CloseReason::Failed);
    // The user word is kept even for a connection that was never established.
    EXPECT_EQ(log.userWordAtClose, 3);
}

TEST(HttpAgent, RefusedUpgradeEndsTheConnection) {
    // The second argument makes the server refuse the upgrade, so the session code is not what
    // this test depends on.
    TestWebSocketServer server([](ServerSession&) {}, true);
    AgentRecorder recorder;
    HttpAgent agent(recorder.Handlers(), 2);
    const ConnectionId id = agent.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(agent.SendUpgradeRequest(id, kPath));
    ASSERT_TRUE(recorder.WaitForClose(id));
    const test::ConnectionLog log = recorder.Log(id);
    // One handshake and no upgrade place the failure between the two: TCP was up, and the server's
    // answer to the request ended it.
    EXPECT_EQ(log.handShakes, 1);
    EXPECT_EQ(log.upgrades, 0);
    EXPECT_EQ(log.closeReason, CloseReason::Failed);
}

TEST(HttpAgent, HandShakeHandlerCanEndTheConnection) {
    TestWebSocketServer server([](ServerSession&) {});
    AgentRecorder recorder;
    recorder.handShakeHook = [](HttpAgent& agent, ConnectionId id) {
        // The request is accepted, yet the Close returned next has to win over it. The server's
        // list of raw requests, checked at the end, shows whether anything was sent.
        EXPECT_TRUE(agent.SendUpgradeRequest(id, kPath));
        return HandlerResult::Close;
    };
    HttpAgent agent(recorder.Handlers(), 2);
    const ConnectionId id = agent.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(recorder.WaitForClose(id));
    EXPECT_EQ(recorder.Log(id).closeReason, CloseReason::Requested);
    EXPECT_EQ(recorder.Log(id).upgrades, 0);
    EXPECT_TRUE(server.RawRequests().empty()) << "no upgrade request after the handler said no";
}

TEST(HttpAgent, DisconnectBeforeTcpIsUpEndsTheConnection) {
    // The session waits in Read, so the server doesn't end the connection and the reason has to
    // come from the client.
    TestWebSocketServer server([](ServerSession& session) { session.Read(); });
    AgentRecorder recorder;
    HttpAgent agent(recorder.Handlers(), 2);
    const ConnectionId id = agent.Connect("127.0.0.1", server.Port());
    // Called straight after Connect, usually while TCP is still being set up. Either way the end
    // must be reported once as Requested and not as a failed connect.
    EXPECT_TRUE(agent.Disconnect(id));
    ASSERT_TRUE(recorder.WaitForClose(id));
    EXPECT_EQ(recorder.Log(id).closeReason, CloseReason::Requested);
    EXPECT_EQ(recorder.Log(id).upgrades, 0);
}

}  // namespace
}  // namespace korvex::platform
