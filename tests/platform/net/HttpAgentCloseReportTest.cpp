/*
 * Brings a connection to its end in nine ways and checks which reason and which step the agent
 * reports. A table row picks the behaviour of the other end, StartServer builds a server that acts
 * it out, and the recorder stores the report as the close handler saw it. Failures have to name
 * the step and carry an error text; an end wished by either side has to carry neither.
 */
#include "platform/net/HttpAgent.h"
#include "tests/platform/net/AgentRecorder.h"
#include "tests/platform/net/TestWebSocketServer.h"
#include "tests/support/UnusedPort.h"

#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace korvex::platform {
namespace {

using test::AgentRecorder;
using test::ServerSession;
using test::TestWebSocketServer;

using test::kPath;

// What the other end does with the connection.
enum class Peer {
    // The first two need no server: the host name has no address, or the port has no listener.
    UnresolvableHost,
    NothingListens,
    RefusesUpgrade,
    // These three are protocol errors sent after a successful upgrade, so the agent meets them
    // while reading.
    SendsReservedOpcode,
    SendsMaskedFrame,
    SendsInvalidUtf8,
    SendsCloseFrame,
    DropsTcp,
    // The server just reads here, and the test itself ends the connection.
    ClientDisconnects,
};

struct CloseReportCase {
    const char* name;
    Peer peer;
    CloseReason reason;
    // The stage at which a failure is expected; None for an end that is not a failure.
    CloseStep step;
};

// Bytes a server must never send: a frame the client has to reject.
std::string_view BadFrame(Peer peer) {
    switch (peer) {
        // In the first byte 8 marks a final frame and 3 is an opcode that WebSocket leaves
        // reserved; the second byte says there is no payload. The explicit lengths are needed
        // because a frame may contain a zero byte.
        case Peer::SendsReservedOpcode: return std::string_view("\x83\x00", 2);
        // The high bit of the second byte says the frame is masked, which is allowed from client
        // to server but not the other way; four mask bytes and one payload byte follow.
        case Peer::SendsMaskedFrame: return std::string_view("\x81\x81\x01\x02\x03\x04\x61", 7);
        // A text frame of two bytes: C3 opens a two-byte UTF-8 sequence, but 28 cannot continue
        // it.
        case Peer::SendsInvalidUtf8: return std::string_view("\x81\x02\xc3\x28", 4);
        default: return {};
    }
}

// A server that acts as `peer` right after the upgrade, and then waits for the client to go.
std::unique_ptr<TestWebSocketServer> StartServer(Peer peer) {
    switch (peer) {
        case Peer::UnresolvableHost:
        case Peer::NothingListens:
            // The caller takes null as the sign to use an unused port.
            return nullptr;
        case Peer::RefusesUpgrade:
            return std::make_unique<TestWebSocketServer>([](ServerSession&) {}, true);
        default:
            return std::make_unique<TestWebSocketServer>([peer](ServerSession& session) {
                if (peer == Peer::SendsCloseFrame) return session.Close();
                if (peer == Peer::DropsTcp) return session.Drop();
                // An empty result means this peer sends nothing bad, as with ClientDisconnects,
                // and the session goes straight on to reading.
                if (const std::string_view bad = BadFrame(peer); !bad.empty()) {
                    boost::system::error_code ignored;
                    // Writing to the layer below the WebSocket stream puts the bytes on the wire
                    // as they are; the stream itself would wrap them in a valid frame.
                    boost::asio::write(session.WebSocket().next_layer(), boost::asio::buffer(bad), ignored);
                }
                // Staying in the session keeps the server from closing first, which could hide the
                // reason under test.
                while (session.Read()) {
                }
            });
    }
}

class HttpAgentCloseReport : public ::testing::TestWithParam<CloseReportCase> {};

TEST_P(HttpAgentCloseReport, NamesTheStepThatFailed) {
    const Peer peer = GetParam().peer;
    const auto server = StartServer(peer);
    AgentRecorder recorder;
    HttpAgent agent(recorder.Handlers(), 2);
    // The .invalid ending is reserved for names that do not exist, so the lookup fails on any
    // proper resolver.
    const std::string host = peer == Peer::UnresolvableHost ? "no-such-host.invalid" : "127.0.0.1";
    const auto port = static_cast<std::uint16_t>(server ? server->Port() : korvex::test::UnusedPort());
    const ConnectionId id = agent.Connect(host, port);
    // An id is given even for a host that cannot be reached; that failure arrives later through
    // the close handler.
    ASSERT_NE(id, 0);
    EXPECT_FALSE(agent.GetCloseReport(id).has_value()) << "no report before the end";
    ASSERT_TRUE(agent.SendUpgradeRequest(id, kPath));
    if (peer == Peer::ClientDisconnects) {
        // Waiting for the upgrade first makes this the end of a working connection and not of one
        // still being set up.
        ASSERT_TRUE(recorder.WaitForUpgrade(id));
        ASSERT_TRUE(agent.Disconnect(id));
    }
    ASSERT_TRUE(recorder.WaitForClose(id));

    const test::ConnectionLog log = recorder.Log(id);
    // This copy was taken inside the close handler, so a value here shows the report was ready by
    // then.
    ASSERT_TRUE(log.closeReport.has_value()) << "the close handler can read the report";
    EXPECT_EQ(log.closeReason, GetParam().reason);
    EXPECT_EQ(log.closeReport->reason, GetParam().reason);
    EXPECT_EQ(log.closeReport->step, GetParam().step);
    // The two sides must agree: for Failed both are false, as the text is not empty; for
    // PeerClosed and Requested both are true.
    EXPECT_EQ(log.closeReport->error.empty(), GetParam().reason != CloseReason::Failed)
        << "a failure carries its error text, nothing else does: " << log.closeReport->error;
}

INSTANTIATE_TEST_SUITE_P(
    Peers, HttpAgentCloseReport,
    ::testing::Values(
        CloseReportCase{"UnresolvableHost", Peer::UnresolvableHost, CloseReason::Failed, CloseStep::Resolve},
        CloseReportCase{"NothingListens", Peer::NothingListens, CloseReason::Failed, CloseStep::Connect},
        CloseReportCase{"RefusesUpgrade", Peer::RefusesUpgrade, CloseReason::Failed, CloseStep::Upgrade},
        CloseReportCase{"SendsReservedOpcode", Peer::SendsReservedOpcode, CloseReason::Failed, CloseStep::Read},
        CloseReportCase{"SendsMaskedFrame", Peer::SendsMaskedFrame, CloseReason::Failed, CloseStep::Read},
        CloseReportCase{"SendsInvalidUtf8", Peer::SendsInvalidUtf8, CloseReason::Failed, CloseStep::Read},
        CloseReportCase{"SendsCloseFrame", Peer::SendsCloseFrame, CloseReason::PeerClosed, CloseStep::None},
        CloseReportCase{"DropsTcp", Peer::DropsTcp, CloseReason::PeerClosed, CloseStep::None},
        CloseReportCase{"ClientDisconnects", Peer::ClientDisconnects, CloseReason::Requested, CloseStep::None}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvex::platform
