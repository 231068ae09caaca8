#include "platform/net/HttpAgent.h"
#include "tests/platform/net/AgentRecorder.h"
#include "tests/platform/net/TestWebSocketServer.h"

#include <boost/asio/socket_base.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace korvex::platform {
namespace {

using test::AgentRecorder;
using test::ServerSession;
using test::TestWebSocketServer;

using test::OpenUpgraded;

constexpr int kSenders = 8;
constexpr int kMessagesPerSender = 16;
constexpr int kTotal = kSenders * kMessagesPerSender;
constexpr std::size_t kFillerBytes = 256 * 1024;
// The server pings after every kPingEvery messages, kPings times, and (when it is the one that
// closes) closes once kCloseAfter messages and every pong are in.
constexpr int kPingEvery = 4;
constexpr int kPings = 3;
constexpr int kCloseAfter = 16;

// Message `index` of thread `sender`: its head names both, its filler letter differs between
// neighbours, so a frame spliced with another one or with a control frame cannot pass for it.
std::string BurstMessage(int sender, int index) {
    return std::to_string(sender) + "/" + std::to_string(index) + "/"
        + std::string(kFillerBytes, static_cast<char>('a' + (sender * kMessagesPerSender + index) % 26));
}

// The sender named in a message's head; -1 when there is none.
int SenderOf(const std::string& message) {
    int sender = -1;
    std::from_chars(message.data(), message.data() + message.size(), sender);
    return sender;
}

struct ServerView {
    int received = 0;               // whole messages read before the end
    std::vector<std::string> bad;   // heads of messages that were not what a sender sent
    std::vector<std::string> pings;
    std::vector<std::string> pongs;
    bool cleanEnd = false;          // the client's close frame came after whole frames only
};

enum class Closer { Server, Client };

struct BurstCase {
    const char* name;
    Closer closer;
};

class HttpAgentOneWriter : public ::testing::TestWithParam<BurstCase> {};

// The socket holds a few megabytes at most, so while the server is at message kCloseAfter most of
// the burst still waits in the client's queue: the pings and the close come in the middle of it,
// and the client's pongs and close answer have to find their place between its frames.
TEST_P(HttpAgentOneWriter, ControlFramesGoBetweenWholeFramesOfABurstFromManyThreads) {
    const Closer closer = GetParam().closer;
    std::promise<ServerView> result;
    TestWebSocketServer server([&](ServerSession& session) {
        boost::system::error_code ignored;
        // A fixed small window: the burst cannot all be in the kernel's buffers by the time the server acts.
        session.WebSocket().next_layer().set_option(boost::asio::socket_base::receive_buffer_size(64 * 1024), ignored);
        ServerView view;
        std::vector<int> next(kSenders, 0);
        bool closeFrame = false;
        while (auto message = session.Read(&closeFrame)) {
            ++view.received;
            const int sender = SenderOf(*message);
            const bool known = sender >= 0 && sender < kSenders && next[static_cast<std::size_t>(sender)] < kMessagesPerSender;
            if (!known || *message != BurstMessage(sender, next[static_cast<std::size_t>(sender)]++)) {
                view.bad.push_back(message->substr(0, 16));
            }
            if (view.received % kPingEvery == 0 && static_cast<int>(view.pings.size()) < kPings) {
                view.pings.push_back("ping " + std::to_string(view.pings.size()));
                session.Ping(view.pings.back());
            }
            if (closer == Closer::Server && view.received >= kCloseAfter && session.Pongs().size() == view.pings.size()) {
                view.pongs = session.Pongs();
                session.Close(&view.cleanEnd);
                return result.set_value(std::move(view));
            }
        }
        view.pongs = session.Pongs();
        view.cleanEnd = closeFrame;
        result.set_value(std::move(view));
    });
    AgentRecorder recorder;
    HttpAgent agent(recorder.Handlers(), 2);
    const ConnectionId id = OpenUpgraded(agent, recorder, server.Port());
    ASSERT_NE(id, 0);
    test::SendFromThreads(agent, id, kSenders, kMessagesPerSender, BurstMessage);
    if (closer == Closer::Client) {
        ASSERT_TRUE(agent.Disconnect(id, false));
    }

    auto future = result.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    const ServerView view = future.get();
    EXPECT_TRUE(view.bad.empty()) << view.bad.size() << " broken, the first: " << view.bad.front();
    EXPECT_EQ(view.pings.size(), static_cast<std::size_t>(kPings));
    if (closer == Closer::Server) {
        EXPECT_EQ(view.pongs, view.pings) << "every ping answered by a whole pong";
    } else {
        // A ping that comes after the client has begun its close may go unanswered; whatever
        // pongs do come are whole and in order.
        ASSERT_LE(view.pongs.size(), view.pings.size());
        EXPECT_TRUE(std::equal(view.pongs.begin(), view.pongs.end(), view.pings.begin()));
    }
    EXPECT_TRUE(view.cleanEnd) << "the close frame came whole, after whole frames";
    ASSERT_TRUE(recorder.WaitForClose(id));
    const test::ConnectionLog log = recorder.Log(id);
    if (closer == Closer::Server) {
        EXPECT_GE(view.received, kCloseAfter);
        EXPECT_LT(view.received, kTotal) << "the close came in the middle of the burst";
        EXPECT_EQ(log.closeReason, CloseReason::PeerClosed);
    } else {
        EXPECT_EQ(view.received, kTotal);
        EXPECT_EQ(log.closeReason, CloseReason::Requested);
    }
}

INSTANTIATE_TEST_SUITE_P(Closers, HttpAgentOneWriter,
                         ::testing::Values(BurstCase{"ServerClosesMidBurst", Closer::Server},
                                           BurstCase{"ClientClosesAfterBurst", Closer::Client}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvex::platform
