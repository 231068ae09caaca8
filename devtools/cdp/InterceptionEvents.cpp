// Requests the browser holds for interception. They go to the interception dispatcher; without
// one, a request paused by the Fetch domain is let go on unchanged at once. Each is handled on a
// pool thread of its own: a slow handler holds up neither the page's other events nor its other
// requests.
#include "devtools/cdp/CdpEvent.h"
#include "devtools/cdp/CommandWriter.h"
#include "devtools/cdp/EventHandlers.h"

namespace korvex::devtools {

namespace {

void OnRequestPaused(const CdpEvent& event)
{
    if (InterceptionDispatcher dispatcher = CurrentInterceptionDispatcher()) {
        dispatcher(event.message, event.sessionId, event.Id(), event.Key());
        return;
    }
    CommandWriter resume("Fetch.continueRequest", event.sessionId);
    resume.BeginParams();
    resume.Writer().Key("requestId");
    resume.Writer().String(event.Text("/params/requestId"));
    resume.EndParams();
    resume.Send(event.Id());
}

void OnRequestIntercepted(const CdpEvent& event)
{
    if (InterceptionDispatcher dispatcher = CurrentInterceptionDispatcher())
        dispatcher(event.message, event.sessionId, event.Id(), event.Key());
}

constexpr EventRoute kRoutes[] = {
    {"Fetch.requestPaused", OnRequestPaused, nullptr, false},
    {"Network.requestIntercepted", OnRequestIntercepted, nullptr, false},
};

}  // namespace

std::span<const EventRoute> InterceptionEventRoutes()
{
    return kRoutes;
}

}  // namespace korvex::devtools
