/*
 * Loads the agent from many threads and connections and checks what must hold regardless of
 * timing. Handlers of one connection run one after another, messages arrive whole and in order,
 * connections do not mix, and destroying the agent stops its callbacks. The tests make messages
 * that carry their own number or sender, so a lost, split or swapped one is seen by comparing
 * texts. The recorder's overlap flag and event count supply the rest.
 */
#include "platform/net/HttpAgent.h"
#include "tests/platform/net/AgentRecorder.h"
#include "tests/platform/net/TestWebSocketServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace korvex::platform {
namespace {

using test::AgentRecorder;
using test::ServerSession;
using test::TestWebSocketServer;

using test::kPath;
using test::OpenUpgraded;

TEST(HttpAgentConcurrency, HandlersOfOneConnectionNeverOverlapAndKeepOrder) {
    constexpr int kConnections = 6;
    constexpr int kMessages = 300;
    // The server streams numbered messages, some in fragments, while the client answers each one
    // from inside its handler.
    TestWebSocketServer server([](ServerSession& session) {
        // The stream starts after the client's "start", which the test sends once the connection
        // is upgraded.
        if (!session.Read()) return;
        for (int i = 0; i < kMessages; ++i) {
            const std::string text = std::to_string(i);
            if (i % 3 == 0) {
                // Text 123 goes out as "1" and "23". For a single digit such as 3 the final
                // fragment is empty, so an empty last frame must complete the message too.
                session.WriteFrame(text.substr(0, 1), false);
                session.WriteFrame(text.substr(1), true);
            } else {
                session.Write(text);
            }
        }
        // Reading on takes in the client's answers and holds the connection open until the client
        // leaves.
        while (session.Read()) {
        }
    });
    AgentRecorder recorder;
    recorder.messageHook = [](HttpAgent& agent, ConnectionId id, const std::string& message) {
        // Sending from inside the handler puts writes and reads of one connection in progress
        // together, which is when an overlap is likeliest.
        agent.SendWebSocketMessage(id, "ack " + message);
        return HandlerResult::GoOn;
    };
    HttpAgent agent(recorder.Handlers(), 8);
    std::vector<ConnectionId> ids;
    for (int i = 0; i < kConnections; ++i) {
        ids.push_back(agent.Connect("127.0.0.1", server.Port()));
        // The request follows Connect directly, so the agent has to accept it even if TCP is not
        // up yet.
        ASSERT_TRUE(agent.SendUpgradeRequest(ids.back(), kPath));
    }
    for (const ConnectionId id : ids) {
        ASSERT_TRUE(recorder.WaitForUpgrade(id));
        ASSERT_TRUE(agent.SendWebSocketMessage(id, "start"));
    }
    // All messages must be in before the logs are read; this also keeps the indexing below within
    // range.
    for (const ConnectionId id : ids) ASSERT_TRUE(recorder.WaitForMessages(id, kMessages));
    EXPECT_FALSE(recorder.Overlapped());
    for (const ConnectionId id : ids) {
        const auto messages = recorder.Log(id).messages;
        // The message at position i must be the text of i, which rules out a loss, a repeat and a
        // swap in one comparison.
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
        // The loop index becomes the user word, which is read back at the end to show that each
        // connection kept its own.
        ids.push_back(agent.Connect("127.0.0.1", server.Port(), i));
        ASSERT_TRUE(agent.SendUpgradeRequest(ids.back(), kPath));
    }
    // A set drops duplicates, so equal sizes mean that no id was given twice.
    EXPECT_EQ(std::set<ConnectionId>(ids.begin(), ids.end()).size(), ids.size());
    for (const ConnectionId id : ids) ASSERT_TRUE(recorder.WaitForUpgrade(id));
    // Every connection sends from its own thread at once.
    std::vector<std::thread> senders;
    for (const ConnectionId id : ids) {
        senders.emplace_back([&agent, id] {
            // The id is part of the text, so an echo delivered to the wrong connection would
            // differ from what is expected there.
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

// A message of thread `sender`, number `index`: its head names both, the rest is filler of a size
// that crosses the frame length encodings and, for the large ones, fills the socket.
std::string NumberedMessage(int sender, int index) {
    // WebSocket writes a length up to 125 in one byte, up to 65535 in two more and above that in
    // eight more. The head counts as well: for sender 0, index 0 gives 5 bytes, index 1 gives 129
    // and index 3 gives 65539, one for each form.
    static constexpr std::size_t kSizes[] = {1, 125, 126, 65535, 65536, 300000};
    const std::string head = std::to_string(sender) + "/" + std::to_string(index) + "/";
    // The size repeats every 6 indexes and the letter every 26, so neighbouring messages of a
    // sender differ in both: index 7 has 125 times 'h', index 8 has 126 times 'i'.
    return head + std::string(kSizes[static_cast<std::size_t>(index) % std::size(kSizes)], static_cast<char>('a' + index % 26));
}

// The 8 senders hand over 48 messages each, about 27.6 million bytes in all, far more than a
// socket normally buffers while the server is not reading.
TEST(HttpAgentConcurrency, ThreadsSendingAtOnceKeepEveryMessageWholeAndInOrder) {
    constexpr int kSenders = 8;
    constexpr int kMessages = 48;
    // The server reads nothing until every message was handed over, so the socket fills: frames
    // written at once by their senders and frames queued behind a partly written one mix.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<std::vector<std::string>> received;
    TestWebSocketServer server([&](ServerSession& session) {
        // The session holds here, with the connection open but unread, until the test releases it.
        released.wait();
        std::vector<std::string> messages;
        bool closeFrame = false;
        while (auto message = session.Read(&closeFrame)) messages.push_back(std::move(*message));
        // The marker makes a missing close frame visible as one message too many: 385 in place of
        // 384.
        if (!closeFrame) messages.push_back("(no close frame)");
        received.set_value(std::move(messages));
    });
    AgentRecorder recorder;
    HttpAgent agent(recorder.Handlers(), 4);
    const ConnectionId id = OpenUpgraded(agent, recorder, server.Port());
    ASSERT_NE(id, 0);
    // This returns after all the sending threads have ended, so the close below comes behind every
    // message.
    test::SendFromThreads(agent, id, kSenders, kMessages, NumberedMessage);
    // A graceful close waits for every queued frame.
    ASSERT_TRUE(agent.Disconnect(id, false));
    release.set_value();

    auto future = received.get_future();
    // The time limit turns a stuck transfer into a failed test; a plain get would wait forever.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const std::vector<std::string> messages = future.get();
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(kSenders * kMessages));
    // Holds for each sender the index expected next. Senders may interleave in any way, but the
    // messages of one sender must come in the order it sent them.
    std::vector<int> next(kSenders, 0);
    for (const std::string& message : messages) {
        // The number ends at the first slash, so "3/17/..." gives sender 3. The range checks that
        // follow protect the indexing if the head is damaged.
        const int sender = std::stoi(message);
        ASSERT_GE(sender, 0);
        ASSERT_LT(sender, kSenders);
        ASSERT_LT(next[static_cast<std::size_t>(sender)], kMessages);
        // Comparing inside ASSERT_TRUE keeps a mismatch from printing two texts of up to 300000
        // characters; the first 20 are enough to identify the message.
        ASSERT_TRUE(message == NumberedMessage(sender, next[static_cast<std::size_t>(sender)]++))
            << "whole and in the sender's order: " << message.substr(0, 20);
    }
    ASSERT_TRUE(recorder.WaitForClose(id));
    EXPECT_EQ(recorder.Log(id).closeReason, CloseReason::Requested);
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
    // The ids live outside the block because the logs are checked after the agent is gone.
    std::vector<ConnectionId> ids;
    {
        HttpAgent agent(recorder.Handlers(), 4);
        for (int i = 0; i < kConnections; ++i) {
            ids.push_back(agent.Connect("127.0.0.1", server.Port()));
            ASSERT_TRUE(agent.SendUpgradeRequest(ids.back(), kPath));
        }
        // Three messages per connection show that the exchange is running everywhere before the
        // block ends and destroys the agent.
        for (const ConnectionId id : ids) ASSERT_TRUE(recorder.WaitForMessages(id, 3));
    }
    // Taken right after the destructor returned; a callback arriving later would raise the count
    // above this value.
    const int eventsAfterDestruction = recorder.EventCount();
    for (const ConnectionId id : ids) EXPECT_EQ(recorder.Log(id).closes, 0) << "no close handler during shutdown";
    std::unique_lock guard(lock);
    // The server's sessions end when their reads or writes fail, so reaching 5 shows that the
    // sockets were closed and not just forgotten. The count is compared again after this wait,
    // which gives a late callback time to appear.
    EXPECT_TRUE(ended.wait_for(guard, std::chrono::seconds(30), [&] { return sessionsEnded == kConnections; }))
        << "the connections were really closed";
    EXPECT_EQ(recorder.EventCount(), eventsAfterDestruction);
}

}  // namespace
}  // namespace korvex::platform
