// Debugger pauses: reported when they hit a listed breakpoint, and always resumed.
#include "devtools/cdp/CdpEvent.h"
#include "devtools/cdp/CommandWriter.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/cdp/EventHandlers.h"

namespace korvex::devtools {

namespace {

// Looks only at the first breakpoint hit. A pause whose id is not in the connection's list is not
// reported but still resumed.
void OnDebuggerPaused(const CdpEvent& event)
{
    const std::string breakpointId = event.Text("/params/hitBreakpoints/0");
    if (auto entry = FindDebuggerPausedHandler(event.Key()); entry && entry->handler) {
        if (auto breakpoint = FindBreakpoint(event.Key(), breakpointId))
            entry->handler(entry->tag, breakpoint->label, breakpointId, event.Text("/params/callFrames/0/callFrameId"),
                           event.Id(), event.sessionId, event.Key());
    }
    // Sent after the handler has returned, because a call frame id is valid only while the
    // debugger is paused. It goes to the session that paused.
    CommandWriter resume("Debugger.resume", event.sessionId);
    resume.Send(event.Id());
}

constexpr EventRoute kRoutes[] = {
    {"Debugger.paused", OnDebuggerPaused},
};

}  // namespace

std::span<const EventRoute> DebuggerEventRoutes()
{
    return kRoutes;
}

}  // namespace korvex::devtools
