#include "devtools/cdp/Automation.h"

#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/CdpReceive.h"
#include "devtools/cdp/Connection.h"

#include <chrono>

namespace korvex::devtools {

namespace {

constexpr int kDefaultReplyTimeoutMs = 10000;
// Each connection handles its events on one pool thread at a time and its network side on one
// agent thread, so a handful of each serves the few pages a program drives.
constexpr int kDefaultPoolThreads = 16;
constexpr int kDefaultHeldRequestThreads = 16;
constexpr int kDefaultAgentWorkers = 4;
constexpr int kDefaultSlotCount = 1000;
constexpr int kSmallestSlotCount = 100;
constexpr std::int64_t kLargestCallId = 0x7FFFFFFF;

std::mutex initLock;
std::atomic<AutomationState*> current{nullptr};
std::atomic<int> browserMajorVersion{0};

}  // namespace

AutomationState::AutomationState(const AutomationSettings& settings)
    : replyTimeoutMs(settings.replyTimeoutMs > 0 ? settings.replyTimeoutMs : kDefaultReplyTimeoutMs),
      debuggerOff(settings.debuggerOff),
      registry(static_cast<std::size_t>(settings.slotCount > kSmallestSlotCount ? settings.slotCount
                                                                                 : kDefaultSlotCount)),
      pool(std::make_unique<platform::ThreadPool>(settings.poolThreads > 0 ? settings.poolThreads
                                                                            : kDefaultPoolThreads)),
      heldRequestPool(std::make_unique<platform::ThreadPool>(
          settings.heldRequestThreads > 0 ? settings.heldRequestThreads : kDefaultHeldRequestThreads)),
      deadlines(std::make_unique<Deadlines>()),
      agent(std::make_unique<platform::HttpAgent>(
          MakeReceiveHandlers(), settings.agentWorkers > 0 ? settings.agentWorkers : kDefaultAgentWorkers))
{
}

AutomationState::~AutomationState()
{
    // Released first, so that no event is queued any more and waiting calls end; then the pool's
    // running handlers finish while the agent they send through still exists.
    for (const std::shared_ptr<Connection>& connection : registry.All())
        connection->Release(CdpError{CdpFailure::TransportClosed, "automation ended"});
    deadlines.reset();
    heldRequestPool.reset();
    pool.reset();
    agent.reset();
}

void InitAutomation(const AutomationSettings& settings)
{
    std::lock_guard lock(initLock);
    if (current.load() != nullptr)
        return;
    // Never freed: the layer lives as long as the process, and its threads may outlive main().
    current.store(new AutomationState(settings));
}

bool IsAutomationReady()
{
    return current.load() != nullptr;
}

AutomationState* Automation()
{
    return current.load();
}

ScopedAutomation::ScopedAutomation(const AutomationSettings& settings)
    : state_(std::make_unique<AutomationState>(settings))
{
    std::lock_guard lock(initLock);
    previous_ = current.exchange(state_.get());
}

ScopedAutomation::~ScopedAutomation()
{
    {
        std::lock_guard lock(initLock);
        current.store(previous_);
    }
    // Its own threads, still running while it ends, find the connections gone and do nothing.
    state_.reset();
}

std::int64_t NextCallId(AutomationState& state)
{
    std::lock_guard lock(state.callIdLock);
    state.lastCallId = state.lastCallId >= kLargestCallId ? 1 : state.lastCallId + 1;
    return state.lastCallId;
}

std::shared_ptr<Connection> ConnectionOf(std::int64_t connectionKey)
{
    const AutomationState* state = current.load();
    return state != nullptr ? state->registry.FindById(connectionKey) : nullptr;
}

std::size_t PendingCallCount()
{
    const AutomationState* state = current.load();
    if (state == nullptr)
        return 0;
    std::size_t count = 0;
    for (const std::shared_ptr<Connection>& connection : state->registry.All())
        count += connection->Calls().Size();
    return count;
}

bool DebuggerOff()
{
    const AutomationState* state = current.load();
    return state != nullptr && state->debuggerOff.load();
}

int ReplyTimeoutMs()
{
    const AutomationState* state = current.load();
    return state != nullptr ? state->replyTimeoutMs.load() : kDefaultReplyTimeoutMs;
}

int BrowserMajorVersion()
{
    return browserMajorVersion.load();
}

void SetBrowserMajorVersion(int version)
{
    browserMajorVersion.store(version);
}

std::int64_t MillisecondClock()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace korvex::devtools
