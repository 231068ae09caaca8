#include "devtools/cdp/Automation.h"

#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/CdpReceive.h"

#include <chrono>

namespace korvex::devtools {

namespace {

constexpr int kDefaultReplyTimeoutMs = 10000;
constexpr int kDefaultPoolThreads = 100;
constexpr int kDefaultAgentWorkers = 200;
constexpr int kDefaultSlotCount = 1000;
constexpr int kSmallestSlotCount = 100;
constexpr std::int64_t kLargestCallId = 0x7FFFFFFF;

std::mutex initLock;
std::atomic<AutomationState*> automation{nullptr};
std::atomic<int> browserMajorVersion{0};

}  // namespace

void InitAutomation(const AutomationSettings& settings)
{
    std::lock_guard lock(initLock);
    if (automation.load() != nullptr)
        return;
    const int slotCount = settings.slotCount > kSmallestSlotCount ? settings.slotCount : kDefaultSlotCount;
    // Never freed: the layer lives as long as the process, and its threads may outlive main().
    auto* state = new AutomationState(static_cast<std::size_t>(slotCount));
    state->replyTimeoutMs = settings.replyTimeoutMs > 0 ? settings.replyTimeoutMs : kDefaultReplyTimeoutMs;
    state->debuggerOff = settings.debuggerOff;
    state->pool = std::make_unique<platform::ThreadPool>(settings.poolThreads > 0 ? settings.poolThreads
                                                                                    : kDefaultPoolThreads);
    state->agent = std::make_unique<platform::HttpAgent>(
        MakeReceiveHandlers(), settings.agentWorkers > 0 ? settings.agentWorkers : kDefaultAgentWorkers);
    automation.store(state);
}

bool IsAutomationReady()
{
    return automation.load() != nullptr;
}

AutomationState* Automation()
{
    return automation.load();
}

std::int64_t NextCallId(AutomationState& state)
{
    std::lock_guard lock(state.callIdLock);
    state.lastCallId = state.lastCallId >= kLargestCallId ? 1 : state.lastCallId + 1;
    return state.lastCallId;
}

bool DebuggerOff()
{
    const AutomationState* state = automation.load();
    return state != nullptr && state->debuggerOff.load();
}

int ReplyTimeoutMs()
{
    const AutomationState* state = automation.load();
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
