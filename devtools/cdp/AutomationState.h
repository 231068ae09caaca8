#pragma once

#include "devtools/cdp/Automation.h"
#include "devtools/cdp/ConnectionRegistry.h"
#include "devtools/cdp/Deadlines.h"
#include "devtools/cdp/EarlyCloses.h"
#include "platform/net/HttpAgent.h"
#include "platform/net/ThreadPool.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace korvex::devtools {

// The state of the automation layer: its threads, the registry of open connections and the call
// ids. The process-wide one is made once by InitAutomation and never torn down (its threads may
// still run while the process exits); ScopedAutomation makes and ends others.
struct AutomationState {
    explicit AutomationState(const AutomationSettings& settings);
    // Releases every connection, then joins the pool and the network threads.
    ~AutomationState();
    AutomationState(const AutomationState&) = delete;
    AutomationState& operator=(const AutomationState&) = delete;

    std::atomic<int> replyTimeoutMs{10000};
    std::atomic<bool> debuggerOff{false};

    std::mutex callIdLock;
    std::int64_t lastCallId = 0;

    ConnectionRegistry registry;
    EarlyCloses earlyCloses;
    // Made before the state is published and kept until it ends: users of a published state need no check.
    std::unique_ptr<platform::ThreadPool> pool;
    // Held requests wait on their handlers here, so that slow handlers never hold up the ordered
    // event queues; their time limits run on `deadlines`.
    std::unique_ptr<platform::ThreadPool> heldRequestPool;
    std::unique_ptr<Deadlines> deadlines;
    std::unique_ptr<platform::HttpAgent> agent;
};

// The current state when the layer is initialised; none before.
AutomationState* Automation();

// The next call id. Ids stay below 2^31 (the browser refuses larger ones) and wrap round to 1.
std::int64_t NextCallId(AutomationState& state);

class Connection;
// The open connection with that key (its id) in the current layer; none when there is none.
std::shared_ptr<Connection> ConnectionOf(std::int64_t connectionKey);

// Calls waiting for their replies, over every open connection.
std::size_t PendingCallCount();

}  // namespace korvex::devtools
