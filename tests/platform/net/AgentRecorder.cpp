/*
 * Turns the agent's callbacks into a log per connection that a test thread can wait on and read. A
 * callback first marks its connection as busy, then changes the log under the lock, wakes the
 * waiters, and at last runs the test's hook if there is one. The waits test a condition on the
 * logs under that same lock. The handlers capture the recorder by pointer, so it has to outlive
 * the agent that holds them.
 */
#include "tests/platform/net/AgentRecorder.h"

#include <gtest/gtest.h>

#include <thread>

namespace korvex::platform::test {

// The count is raised on entry and lowered on exit. A first handler finds 0; a second one entering
// before the first has left finds 1 and sets the overlap flag, which stays set for the recorder's
// life.
AgentRecorder::Inside::Inside(AgentRecorder& recorder, ConnectionId id) : counter_(recorder.Counter(id)) {
    if (counter_.fetch_add(1) != 0) recorder.overlapped_ = true;
    // Give a second handler of the same connection every chance to run into this one.
    std::this_thread::yield();
}

AgentRecorder::Inside::~Inside() { counter_.fetch_sub(1); }

// Entries are not removed from the map, so the reference stays good after the lock is released.
std::atomic<int>& AgentRecorder::Counter(ConnectionId id) {
    const std::lock_guard guard(lock_);
    auto& slot = running_[id];
    if (!slot) slot = std::make_unique<std::atomic<int>>(0);
    return *slot;
}

// The change runs under the lock, but the wake-up comes after it, so a woken waiter need not block
// on a lock still held here.
void AgentRecorder::Update(const std::function<void(ConnectionLog&)>& change, ConnectionId id) {
    {
        const std::lock_guard guard(lock_);
        change(logs_[id]);
    }
    ++eventCount_;
    changed_.notify_all();
}

HttpAgentHandlers AgentRecorder::Handlers() {
    HttpAgentHandlers handlers;
    handlers.onHandShake = [this](HttpAgent& agent, ConnectionId id) {
        const Inside inside(*this, id);
        Update([](ConnectionLog& log) { ++log.handShakes; }, id);
        // The hook runs with the lock released, so it may call the agent or read the log, and with
        // the busy mark still set, so its running time counts in the overlap check.
        return handShakeHook ? handShakeHook(agent, id) : HandlerResult::GoOn;
    };
    handlers.onUpgrade = [this](HttpAgent&, ConnectionId id) {
        const Inside inside(*this, id);
        Update([](ConnectionLog& log) { ++log.upgrades; }, id);
        return HandlerResult::GoOn;
    };
    handlers.onWebSocketMessageBody = [this](HttpAgent&, ConnectionId id, std::string_view data) {
        const Inside inside(*this, id);
        Update(
            [data](ConnectionLog& log) {
                // The view is copied into the log before the handler returns, so nothing keeps
                // pointing at the agent's buffer.
                log.pending.append(data);
                log.fragmentSizes.push_back(data.size());
            },
            id);
        return HandlerResult::GoOn;
    };
    handlers.onWebSocketMessageComplete = [this](HttpAgent& agent, ConnectionId id) {
        const Inside inside(*this, id);
        std::string message;
        Update(
            [&message](ConnectionLog& log) {
                // The fragments become one message: sizes {1, 2} add the count 2 to
                // fragmentsPerMessage, and both buffers are emptied for the next message. The
                // local copy lets the hook run outside the lock.
                message = std::move(log.pending);
                log.pending.clear();
                log.messages.push_back(message);
                log.fragmentsPerMessage.push_back(log.fragmentSizes.size());
                log.fragmentSizes.clear();
            },
            id);
        return messageHook ? messageHook(agent, id, message) : HandlerResult::GoOn;
    };
    handlers.onClose = [this](HttpAgent& agent, ConnectionId id, CloseReason reason) {
        const Inside inside(*this, id);
        // The user word and the report are read inside the close handler, which lets tests check
        // that the agent still knows the connection at that moment. Both calls are made before the
        // recorder's lock is taken.
        const std::int64_t word = agent.GetConnectionExtra(id);
        const std::optional<CloseReport> report = agent.GetCloseReport(id);
        Update(
            [reason, word, &report](ConnectionLog& log) {
                ++log.closes;
                log.closeReason = reason;
                log.closeReport = report;
                log.userWordAtClose = word;
            },
            id);
    };
    return handlers;
}

bool AgentRecorder::WaitFor(const std::function<bool(const std::map<ConnectionId, ConnectionLog>&)>& done,
                            std::chrono::seconds limit) {
    std::unique_lock guard(lock_);
    // The condition is tested before the first wait too, so an event that came earlier is not
    // missed. It runs with the lock held and therefore must not call Log. On a timeout the result
    // is whatever the condition gives then.
    return changed_.wait_for(guard, limit, [&] { return done(logs_); });
}

bool AgentRecorder::WaitForMessages(ConnectionId id, std::size_t count) {
    return WaitFor([id, count](const auto& logs) {
        const auto it = logs.find(id);
        return it != logs.end() && it->second.messages.size() >= count;
    });
}

bool AgentRecorder::WaitForClose(ConnectionId id) {
    return WaitFor([id](const auto& logs) {
        const auto it = logs.find(id);
        return it != logs.end() && it->second.closes > 0;
    });
}

bool AgentRecorder::WaitForUpgrade(ConnectionId id) {
    return WaitFor([id](const auto& logs) {
        const auto it = logs.find(id);
        // A close also ends the wait, so a failed upgrade does not cost the full time limit. True
        // therefore doesn't prove an upgrade; callers that need one must check for it.
        return it != logs.end() && (it->second.upgrades > 0 || it->second.closes > 0);
    });
}

ConnectionLog AgentRecorder::Log(ConnectionId id) const {
    const std::lock_guard guard(lock_);
    const auto it = logs_.find(id);
    // An unknown id gives an empty log, and a known one a copy that later events don't change.
    return it == logs_.end() ? ConnectionLog{} : it->second;
}

ConnectionId OpenUpgraded(HttpAgent& agent, AgentRecorder& recorder, std::uint16_t port, std::int64_t word) {
    const ConnectionId id = agent.Connect("127.0.0.1", port, word);
    EXPECT_NE(id, 0);
    // The order matters: the request goes out first, then the wait ends on an upgrade or a close,
    // and IsUpgraded tells the two apart.
    const bool upgraded = agent.SendUpgradeRequest(id, kPath) && recorder.WaitForUpgrade(id) && agent.IsUpgraded(id);
    EXPECT_TRUE(upgraded);
    return upgraded ? id : 0;
}

void SendFromThreads(HttpAgent& agent, ConnectionId id, int senders, int messages,
                     const std::function<std::string(int sender, int index)>& make) {
    std::vector<std::thread> threads;
    for (int sender = 0; sender < senders; ++sender) {
        // The maker is shared by reference and called from several threads at once, so it must not
        // change shared state unguarded. The joins below keep the reference valid.
        threads.emplace_back([&agent, id, sender, messages, &make] {
            for (int m = 0; m < messages; ++m) agent.SendWebSocketMessage(id, make(sender, m));
        });
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace korvex::platform::test
