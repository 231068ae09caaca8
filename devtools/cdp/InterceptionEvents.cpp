// Requests the browser holds for interception. They go to the interception dispatcher; without
// one, a request paused by the Fetch domain is let go on unchanged at once. Each is handled on a
// thread of the held-request pool: a slow handler holds up neither the page's other events nor
// any other connection's. A request whose handler has not answered within the connection's limit,
// counted from its arrival, goes on unchanged (also while it still waits for a free thread).
#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/CdpEvent.h"
#include "devtools/cdp/CommandWriter.h"
#include "devtools/cdp/Connection.h"
#include "devtools/cdp/EventHandlers.h"
#include "platform/core/Log.h"

namespace korvex::devtools {

namespace {

void ContinueUnchanged(ConnectionId connectionId, const std::string& sessionId, const std::string& requestId)
{
    CommandWriter resume("Fetch.continueRequest", sessionId);
    resume.BeginParams();
    resume.Writer().Key("requestId");
    resume.Writer().String(requestId);
    resume.EndParams();
    resume.Send(connectionId);
}

// Runs on the receiving thread: notes the time limit, hands the request to the held-request pool.
void OnRequestPaused(const CdpEvent& event)
{
    const std::string requestId = event.Text("/params/requestId");
    if (!CurrentInterceptionDispatcher()) {
        event.connection.PostEvent([sessionId = event.sessionId, requestId](Connection& owner) {
            ContinueUnchanged(owner.Id(), sessionId, requestId);
        });
        return;
    }
    auto answer = std::make_shared<HeldRequestAnswer>();
    const std::chrono::milliseconds limit = HeldRequestLimit(event.Key());
    event.connection.Automation().deadlines->At(
        Deadlines::Clock::now() + limit,
        [answer, limit, connectionId = event.Id(), sessionId = event.sessionId, requestId,
         url = event.Text("/params/request/url")] {
            if (!answer->Claim())
                return;
            platform::LogWarning("interception", "no answer for " + url + " within " + std::to_string(limit.count()) +
                                                      " ms: the request goes on unchanged");
            ContinueUnchanged(connectionId, sessionId, requestId);
        });
    event.connection.PostEvent([message = event.message, sessionId = event.sessionId, requestId, answer](Connection& owner) {
        if (InterceptionDispatcher dispatcher = CurrentInterceptionDispatcher())
            dispatcher(message, sessionId, owner.Id(), owner.Key(), answer);
        else if (answer->Claim())
            ContinueUnchanged(owner.Id(), sessionId, requestId);
    });
}

void OnRequestIntercepted(const CdpEvent& event)
{
    event.connection.PostEvent([message = event.message, sessionId = event.sessionId](Connection& owner) {
        if (InterceptionDispatcher dispatcher = CurrentInterceptionDispatcher())
            dispatcher(message, sessionId, owner.Id(), owner.Key(), std::make_shared<HeldRequestAnswer>());
    });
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
