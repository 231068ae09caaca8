#pragma once

#include "devtools/cdp/ConnectionRegistry.h"
#include "devtools/cdp/PendingCalls.h"
#include "devtools/cdp/WaitSlots.h"
#include "platform/net/HttpAgent.h"
#include "platform/net/ThreadPool.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace korvex::devtools {

// The process-wide state of the automation layer, made once by InitAutomation and never torn
// down (its threads may still run while the process exits).
struct AutomationState {
    explicit AutomationState(std::size_t slotCount) : slots(slotCount) {}

    std::atomic<int> replyTimeoutMs{10000};
    std::atomic<bool> debuggerOff{false};

    std::mutex callIdLock;
    std::int64_t lastCallId = 0;

    WaitSlotTable slots;
    ConnectionRegistry registry;
    PendingCallTable pendingCalls;

    std::unique_ptr<platform::ThreadPool> pool;
    // Made before the state is published and never reset: users of a published state need no check.
    std::unique_ptr<platform::HttpAgent> agent;
};

// The state when the layer is initialised; none before.
AutomationState* Automation();

// The next call id. Ids stay below 2^31 (the browser refuses larger ones) and wrap round to 1.
std::int64_t NextCallId(AutomationState& state);

}  // namespace korvex::devtools
