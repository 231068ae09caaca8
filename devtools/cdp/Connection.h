#pragma once

#include "devtools/cdp/CdpConnection.h"
#include "devtools/cdp/CdpError.h"
#include "devtools/cdp/EventPool.h"
#include "devtools/cdp/EventQueue.h"
#include "devtools/cdp/PendingCalls.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace korvex::devtools {

struct AutomationState;

// One open DevTools connection and everything the layer keeps for it: its waiting calls, the
// message being received, the ordered queue of its events, and the state of each family of
// operations (frames, handlers, settings, ...). Whoever uses the connection holds it by shared
// pointer; releasing it takes it out of the registry, and the last holder's drop is the clean-up.
// An event still queued when the connection is released finds it released and does nothing.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(AutomationState& automation, ConnectionId id, std::string path, std::string webSocketUrl);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ConnectionId Id() const { return id_; }
    // The key equals the id; it names the connection in the process-wide functions.
    ConnectionKey Key() const { return id_; }
    const std::string& Path() const { return path_; }
    const std::string& WebSocketUrl() const { return webSocketUrl_; }
    AutomationState& Automation() const { return automation_; }

    PendingCallTable& Calls() { return calls_; }
    EventPool& WaitEvents() { return waitEvents_; }
    // The pieces of the message being received; touched only by the connection's network handlers,
    // which never run at the same time.
    std::string& ReceiveBuffer() { return receiveBuffer_; }

    // Handles an event after every event queued before it, on a pool thread. Nothing runs once the
    // connection is released.
    void QueueEvent(std::function<void(Connection&)> handle);
    // Handles a held request on a thread of the held-request pool, apart from the event queues:
    // its handling needs no order and may wait long on a handler.
    void PostEvent(std::function<void(Connection&)> handle);

    // The connection's state of one family of operations, made on first use and dropped with the
    // connection. `Part` is default-constructible and guards itself.
    template <typename Part>
    Part& State()
    {
        std::lock_guard guard(partsLock_);
        std::shared_ptr<void>& part = parts_[std::type_index(typeid(Part))];
        if (!part)
            part = std::make_shared<Part>();
        return *static_cast<Part*>(part.get());
    }

    // Ends the connection's use: waiting calls wake and end with `cause`, new calls are refused.
    void Release(CdpError cause);
    bool IsReleased() const { return released_.load(); }
    CdpError ReleaseCause() const;

private:
    AutomationState& automation_;
    const ConnectionId id_;
    const std::string path_;
    const std::string webSocketUrl_;

    PendingCallTable calls_;
    EventPool waitEvents_;
    std::string receiveBuffer_;
    std::shared_ptr<EventQueue> events_;

    std::mutex partsLock_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> parts_;

    std::atomic<bool> released_{false};
    mutable std::mutex releaseLock_;
    CdpError releaseCause_;
};

}  // namespace korvex::devtools
