#include "platform/net/HttpAgent.h"
#include "tests/platform/net/AgentRecorder.h"
#include "tests/platform/net/TestWebSocketServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace korvex::platform {
namespace {

using test::AgentRecorder;
using test::ServerSession;
using test::TestWebSocketServer;

constexpr const char* kPath = "/devtools/page/ABC123";

TEST(HttpAgentConcurrency, HandlersOfOneConnectionNeverOverlapAndKeepOrder) {
    constexpr int kConnections = 6;
    constexpr int kMessages = 300;
    // The server streams numbered messages, some in fragments, while the client answers each one
    // from inside its handler.
    TestWebSocketServer server([](ServerSession& session) {
        if (!session.Read()) return;
        for (int i = 0; i < kMessages; ++i) {
            const std::string text = std::to_string(i);
            if (i % 3 == 0) {
                session.WriteFrame(text.substr(0, 1), false);
                session.WriteFrame(text.substr(1), true);
            } else {
                session.Write(text);
            }
        }
        while (session.Read()) {
        }
    });
    AgentRecorder recorder;
    recorder.messageHook = [](HttpAgent& agent, ConnectionId id, const std::string& message) {
        agent.SendWebSocketMessage(id, "ack " + message);
        return HandlerResult::GoOn;
    };
    HttpAgent agent(recorder.Handlers(), 8);
    std::vector<ConnectionId> ids;
    for (int i = 0; i < kConnections; ++i) {
        ids.push_back(agent.Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(agent.SendUpgradeRequest(ids.back(), kPath));
    }
    for (const ConnectionId id : ids) {
        ASSERT_TRUE(recorder.WaitForUpgrade(id));
        ASSERT_TRUE(agent.SendWebSocketMessage(id, "start"));
    }
    for (const ConnectionId id : ids) ASSERT_TRUE(recorder.WaitForMessages(id, kMessages));
    EXPECT_FALSE(recorder.Overlapped());
    for (const ConnectionId id : ids) {
        const auto messages = recorder.Log(id).messages;
        for (int i = 0; i < kMessages; ++i) ASSERT_EQ(messages[static_cast<std::size_t>(i)], std::to_string(i));
    }
}

TEST(HttpAgentConcurrency, ManyConnectionsInParallel) {
    constexpr int kConnections = 40;
    constexpr int kMessages = 10;
    TestWebSocketServer server([](ServerSession& session) {
        while (auto message = session.Read()) session.Write("echo " + *message);
    });
    AgentRecorder recorder;
    HttpAgent agent(recorder.Handlers(), 8);
    std::vector<ConnectionId> ids;
    for (int i = 0; i < kConnections; ++i) {
        ids.push_back(agent.Connect("127.0.0.1", server.Port(), i));
        ASSERT_TRUE(agent.SendUpgradeRequest(ids.back(), kPath));
    }
    EXPECT_EQ(std::set<ConnectionId>(ids.begin(), ids.end()).size(), ids.size());
    for (const ConnectionId id : ids) ASSERT_TRUE(recorder.WaitForUpgrade(id));
    // Every connection sends from its own thread at once.
    std::vector<std::thread> senders;
    for (const ConnectionId id : ids) {
        senders.emplace_back([&agent, id] {
            for (int m = 0; m < kMessages; ++m) agent.SendWebSocketMessage(id, std::to_string(id) + "/" + std::to_string(m));
        });
    }
    for (std::thread& sender : senders) sender.join();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ASSERT_TRUE(recorder.WaitForMessages(ids[i], kMessages));
        const auto messages = recorder.Log(ids[i]).messages;
        for (int m = 0; m < kMessages; ++m) {
            EXPECT_EQ(messages[static_cast<std::size_t>(m)], "echo " + std::to_string(ids[i]) + "/" + std::to_string(m));
        }
        EXPECT_EQ(agent.GetConnectionExtra(ids[i]), static_cast<std::int64_t>(i));
    }
    EXPECT_FALSE(recorder.Overlapped());
}

TEST(HttpAgentConcurrency, DestroyingTheAgentEndsConnectionsWithoutCallbacks) {
    constexpr int kConnections = 5;
    std::mutex lock;
    std::condition_variable ended;
    int sessionsEnded = 0;
    TestWebSocketServer server([&](ServerSession& session) {
        // Keep the client busy until it goes away.
        while (session.Write("tick") && session.Read()) {
        }
        const std::lock_guard guard(lock);
        ++sessionsEnded;
        ended.notify_all();
    });
    AgentRecorder recorder;
    recorder.messageHook = [](HttpAgent& agent, ConnectionId id, const std::string&) {
        agent.SendWebSocketMessage(id, "tock");
        return HandlerResult::GoOn;
    };
    std::vector<ConnectionId> ids;
    {
        HttpAgent agent(recorder.Handlers(), 4);
        for (int i = 0; i < kConnections; ++i) {
            ids.push_back(agent.Connect("127.0.0.1", server.Port()));
            ASSERT_TRUE(agent.SendUpgradeRequest(ids.back(), kPath));
        }
        for (const ConnectionId id : ids) ASSERT_TRUE(recorder.WaitForMessages(id, 3));
    }
    const int eventsAfterDestruction = recorder.EventCount();
    for (const ConnectionId id : ids) EXPECT_EQ(recorder.Log(id).closes, 0) << "no close handler during shutdown";
    std::unique_lock guard(lock);
    EXPECT_TRUE(ended.wait_for(guard, std::chrono::seconds(30), [&] { return sessionsEnded == kConnections; }))
        << "the connections were really closed";
    EXPECT_EQ(recorder.EventCount(), eventsAfterDestruction);
}

}  // namespace
}  // namespace korvex::platform
