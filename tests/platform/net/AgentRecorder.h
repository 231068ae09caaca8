#pragma once

#include "platform/net/HttpAgent.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvex::platform::test {

// What the agent's handlers reported for one connection.
struct ConnectionLog {
    int handShakes = 0;
    int upgrades = 0;
    std::vector<std::size_t> fragmentSizes;  // of the message being received
    std::string pending;                     // fragments of the message being received
    std::vector<std::string> messages;
    std::vector<std::size_t> fragmentsPerMessage;
    int closes = 0;
    CloseReason closeReason = CloseReason::Failed;
    std::optional<CloseReport> closeReport;  // as the close handler read it
    std::int64_t userWordAtClose = 0;
};

// Handlers that log every event per connection and check that the handlers of one connection
// never run at the same time. Hooks let a test act inside a handler.
class AgentRecorder {
public:
    std::function<HandlerResult(HttpAgent&, ConnectionId)> handShakeHook;
    std::function<HandlerResult(HttpAgent&, ConnectionId, const std::string&)> messageHook;

    HttpAgentHandlers Handlers();

    // Waits until `done` holds for the logs (checked after every event), at most `limit`.
    bool WaitFor(const std::function<bool(const std::map<ConnectionId, ConnectionLog>&)>& done,
                 std::chrono::seconds limit = std::chrono::seconds(30));
    bool WaitForMessages(ConnectionId id, std::size_t count);
    bool WaitForClose(ConnectionId id);
    bool WaitForUpgrade(ConnectionId id);

    ConnectionLog Log(ConnectionId id) const;
    bool Overlapped() const { return overlapped_.load(); }
    int EventCount() const { return eventCount_.load(); }

private:
    // Marks a handler of `id` as running; flags an overlap with another one of the same id.
    class Inside {
    public:
        Inside(AgentRecorder& recorder, ConnectionId id);
        ~Inside();
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;

    private:
        std::atomic<int>& counter_;
    };

    std::atomic<int>& Counter(ConnectionId id);
    void Update(const std::function<void(ConnectionLog&)>& change, ConnectionId id);

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::map<ConnectionId, ConnectionLog> logs_;
    std::map<ConnectionId, std::unique_ptr<std::atomic<int>>> running_;
    std::atomic<bool> overlapped_{false};
    std::atomic<int> eventCount_{0};
};

// The page path every test upgrades to.
inline constexpr const char* kPath = "/devtools/page/ABC123";

// Connects to 127.0.0.1:`port` with user word `word` and upgrades the connection. 0 (with the
// failure recorded for the test) when either step fails.
ConnectionId OpenUpgraded(HttpAgent& agent, AgentRecorder& recorder, std::uint16_t port, std::int64_t word = 0);

// `senders` threads each send `messages` texts made by `make(sender, index)` on the connection at
// once; returns when all have sent.
void SendFromThreads(HttpAgent& agent, ConnectionId id, int senders, int messages,
                     const std::function<std::string(int sender, int index)>& make);

}  // namespace korvex::platform::test
