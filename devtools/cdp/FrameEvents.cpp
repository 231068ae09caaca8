// Frames and their execution contexts: what the page layer's readiness checks read.
#include "devtools/cdp/Automation.h"
#include "devtools/cdp/CdpEvent.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/cdp/EventHandlers.h"

namespace korvex::devtools {

namespace {

void OnContextCreated(const CdpEvent& event)
{
    // Isolated worlds (scripts of extensions or of named worlds) must not stand in for the
    // frame's own context.
    if (event.document.GetValueByPointer("/params/context/auxData/isDefault").IsFalse())
        return;
    RecordExecutionContext(event.Key(), event.Integer("/params/context/id"),
                           event.Text("/params/context/auxData/frameId"), event.sessionId);
}

void OnFrameStartedLoading(const CdpEvent& event)
{
    MarkFrameStarted(event.Key(), event.Text("/params/frameId"));
}

void OnFrameStoppedLoading(const CdpEvent& event)
{
    const std::int64_t now = MillisecondClock();
    const std::string frameId = event.Text("/params/frameId");
    const std::string frameKey = JoinKey(frameId, event.sessionId);
    RecordFrameStop(event.Key(), frameKey, now);
    MarkFrameStopped(event.Key(), frameId);
    if (auto entry = FindFrameStoppedHandler(event.Key()); entry && entry->handler)
        entry->handler(now, frameKey, entry->tag);
}

constexpr EventRoute kRoutes[] = {
    {"Runtime.executionContextCreated", OnContextCreated},
    {"Page.frameStartedLoading", OnFrameStartedLoading},
    {"Page.frameStoppedLoading", OnFrameStoppedLoading},
};

}  // namespace

std::span<const EventRoute> FrameEventRoutes()
{
    return kRoutes;
}

}  // namespace korvex::devtools
