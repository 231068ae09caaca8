#include "platform/net/HttpAgent.h"
#include "tests/platform/net/AgentRecorder.h"
#include "tests/platform/net/TestWebSocketServer.h"

#include <boost/asio/ip/tcp.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace korvex::platform {
namespace {

using test::AgentRecorder;
using test::ServerSession;
using test::TestWebSocketServer;

constexpr const char* kPath = "/devtools/page/ABC123";

enum class Ending { ServerCloseFrame, ServerDropsTcp, ForcedDisconnect, GracefulDisconnect, HandlerAnswersClose };

struct EndingCase {
    const char* name;
    Ending ending;
    CloseReason reason;
};

class HttpAgentEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(HttpAgentEnding, EndsOnceWithItsReason) {
    const Ending ending = GetParam().ending;
    std::promise<bool> serverSawCloseFrame;
    std::atomic<bool> firstSession{true};
    TestWebSocketServer server([&](ServerSession& session) {
        if (!session.Read()) return;  // the test's "start"
        if (ending == Ending::ServerCloseFrame) return session.Close();
        if (ending == Ending::ServerDropsTcp) return session.Drop();
        session.Write("answer");
        bool closeFrame = false;
        while (session.Read(&closeFrame)) {
        }
        if (firstSession.exchange(false)) serverSawCloseFrame.set_value(closeFrame);
    });
    AgentRecorder recorder;
    if (ending == Ending::HandlerAnswersClose) {
        recorder.messageHook = [](HttpAgent&, ConnectionId, const std::string&) { return HandlerResult::Close; };
    }
    HttpAgent agent(recorder.Handlers(), 4);
    const ConnectionId id = agent.Connect("127.0.0.1", server.Port(), 5);
    ASSERT_TRUE(agent.SendUpgradeRequest(id, kPath));
    ASSERT_TRUE(recorder.WaitForUpgrade(id));
    ASSERT_TRUE(agent.SendWebSocketMessage(id, "start"));
    if (ending == Ending::ForcedDisconnect || ending == Ending::GracefulDisconnect) {
        ASSERT_TRUE(recorder.WaitForMessages(id, 1));
        EXPECT_TRUE(agent.Disconnect(id, ending == Ending::ForcedDisconnect));
    }
    ASSERT_TRUE(recorder.WaitForClose(id));

    EXPECT_EQ(recorder.Log(id).closeReason, GetParam().reason);
    EXPECT_EQ(recorder.Log(id).userWordAtClose, 5);
    EXPECT_FALSE(agent.IsConnected(id));
    EXPECT_FALSE(agent.IsUpgraded(id));
    EXPECT_FALSE(agent.SendWebSocketMessage(id, "late"));
    EXPECT_FALSE(agent.Disconnect(id)) << "an ended connection cannot be closed again";

    // A full round trip on a second connection lets any stray second close show up.
    const ConnectionId other = agent.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(agent.SendUpgradeRequest(other, kPath));
    ASSERT_TRUE(recorder.WaitForUpgrade(other));
    ASSERT_TRUE(agent.SendWebSocketMessage(other, "start"));
    ASSERT_TRUE(agent.Disconnect(other));
    ASSERT_TRUE(recorder.WaitForClose(other));
    EXPECT_EQ(recorder.Log(id).closes, 1);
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

// A port that nothing listens on: bound and released again.
std::uint16_t ClosedPort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

TEST(HttpAgent, ConnectionRefusedEndsWithoutHandShake) {
    AgentRecorder recorder;
    HttpAgent agent(recorder.Handlers(), 2);
    const ConnectionId id = agent.Connect("127.0.0.1", ClosedPort(), 3);
    ASSERT_NE(id, 0) << "the id comes at once; the failure later";
    EXPECT_TRUE(agent.SendUpgradeRequest(id, kPath));
    ASSERT_TRUE(recorder.WaitForClose(id));
    const test::ConnectionLog log = recorder.Log(id);
    EXPECT_EQ(log.handShakes, 0);
    EXPECT_EQ(log.closeReason, CloseReason::Failed);
    EXPECT_EQ(log.userWordAtClose, 3);
}

TEST(HttpAgent, RefusedUpgradeEndsTheConnection) {
    TestWebSocketServer server([](ServerSession&) {}, true);
    AgentRecorder recorder;
    HttpAgent agent(recorder.Handlers(), 2);
    const ConnectionId id = agent.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(agent.SendUpgradeRequest(id, kPath));
    ASSERT_TRUE(recorder.WaitForClose(id));
    const test::ConnectionLog log = recorder.Log(id);
    EXPECT_EQ(log.handShakes, 1);
    EXPECT_EQ(log.upgrades, 0);
    EXPECT_EQ(log.closeReason, CloseReason::Failed);
}

TEST(HttpAgent, HandShakeHandlerCanEndTheConnection) {
    TestWebSocketServer server([](ServerSession&) {});
    AgentRecorder recorder;
    recorder.handShakeHook = [](HttpAgent& agent, ConnectionId id) {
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
    TestWebSocketServer server([](ServerSession& session) { session.Read(); });
    AgentRecorder recorder;
    HttpAgent agent(recorder.Handlers(), 2);
    const ConnectionId id = agent.Connect("127.0.0.1", server.Port());
    EXPECT_TRUE(agent.Disconnect(id));
    ASSERT_TRUE(recorder.WaitForClose(id));
    EXPECT_EQ(recorder.Log(id).closeReason, CloseReason::Requested);
    EXPECT_EQ(recorder.Log(id).upgrades, 0);
}

}  // namespace
}  // namespace korvex::platform
