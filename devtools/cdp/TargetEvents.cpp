// Child targets of a page: out-of-process frames and workers that attach to its connection.
#include "devtools/cdp/CdpEvent.h"
#include "devtools/cdp/CdpEventDispatcher.h"
#include "devtools/cdp/ConnectionLists.h"

namespace korvex::devtools {

namespace {

void OnAttachedToTarget(const CdpEvent& event)
{
    ChildSession child{event.Text("/params/sessionId"), event.Text("/params/targetInfo/targetId"),
                       event.Text("/params/targetInfo/type")};
    // Listed at once (frames and contexts name it); page-wide operations send to it only once it
    // is prepared, since until then the replay of the recorded settings brings them.
    RecordChildSession(event.Key(), child);
    PrepareAttachedSession(event.Id(), event.Key(), child.sessionId, child.targetId, child.type);
}

void OnDetachedFromTarget(const CdpEvent& event)
{
    ForgetChildSession(event.Key(), event.Text("/params/sessionId"));
}

void OnTargetDestroyed(const CdpEvent& event)
{
    ForgetDestroyedTarget(event.Key(), event.Text("/params/targetId"));
}

constexpr EventRoute kRoutes[] = {
    {"Target.attachedToTarget", OnAttachedToTarget},
    {"Target.detachedFromTarget", OnDetachedFromTarget},
    {"Target.targetDestroyed", OnTargetDestroyed},
};

}  // namespace

std::span<const EventRoute> TargetEventRoutes()
{
    return kRoutes;
}

}  // namespace korvex::devtools
