/*
 * Sets up interception for a page: its handler, its answer time limit and its pattern list, all
 * filed under the page's connection key. That key is why each public function makes sure of the
 * connection before it touches anything. Pattern changes go through SendPatterns, which ties the
 * change of the recorded list to the sending of the whole list. Events come back through one
 * dispatcher for the whole process, which passes them to HandleInterceptedRequest.
 */
#include "devtools/cdp/EventHandlers.h"
#include "devtools/cdp/HandlerSlot.h"
#include "devtools/cdp/SessionSettings.h"
#include "devtools/interception/Interception.h"
#include "devtools/interception/InterceptionEntry.h"
#include "devtools/page/DevToolsPage.h"
#include "devtools/page/PageWide.h"

#include <functional>

#include <mutex>

namespace korvex::devtools {

namespace {

void RegisterDispatcherOnce()
{
    // One registration serves all pages, because the dispatcher is given the connection key with
    // each event and the handler is found by it. Threads that arrive during the first call wait
    // until it is done.
    static std::once_flag registered;
    std::call_once(registered, [] {
        SetInterceptionDispatcher([](const std::string& eventText, const std::string& sessionId,
                                     ConnectionId connectionId, ConnectionKey connectionKey,
                                     const std::shared_ptr<HeldRequestAnswer>& answer) {
            // The session id moves from second place in the dispatcher's parameters to fourth
            // here.
            HandleInterceptedRequest(eventText, connectionId, connectionKey, sessionId, answer);
        });
    });
}

bool IsPattern(const SessionSetting& entry, std::string_view urlPattern, std::string_view resourceType,
               bool requestStage)
{
    // AddInterceptionPattern fills the slots in this same order, and the two must stay in step.
    // The comparison is exact, so the same URL pattern for the request stage and for the response
    // stage counts as two patterns.
    return entry.texts[0] == urlPattern && entry.texts[1] == resourceType && entry.flag == requestStage;
}

// Changes the connection's pattern list, then sends the whole list page-wide; the page's reply counts.
bool SendPatterns(DevToolsPage& page, const std::function<void()>& changeList)
{
    // Gets only a session id and passes no patterns along, so the change has to be recorded before
    // this runs.
    const SessionSender send = [&page](const std::string& sessionId) {
        return SendInterceptionPatterns(page.connectionId, page.connectionKey, sessionId);
    };
    PageWideSteps steps;
    // Handed over as a step instead of being called here, so that the change takes its place in
    // SendPageWide's own order, ahead of the sending.
    steps.beforeSending = changeList;
    return SendPageWide(page, send, steps);
}

}  // namespace

bool SetInterceptionHandler(DevToolsPage& page, InterceptionHandler handler, std::string tag)
{
    if (!page.EnsureConnected())
        return false;
    RegisterDispatcherOnce();
    // An empty function is passed on as nullopt, not as an entry with nothing to call.
    SetHandlerEntry<InterceptionEntry>(page.connectionKey,
                                       handler ? std::optional(InterceptionEntry{std::move(handler), std::move(tag)})
                                               : std::nullopt);
    return true;
}

bool SetInterceptionAnswerLimit(DevToolsPage& page, std::chrono::milliseconds limit)
{
    if (!page.EnsureConnected())
        return false;
    SetHeldRequestLimit(page.connectionKey, limit);
    return true;
}

bool AddInterceptionPattern(DevToolsPage& page, std::string_view urlPattern, std::string_view resourceType,
                            bool requestStage)
{
    if (!page.EnsureConnected())
        return false;
    // Patterns may be added before a handler is set, and the browser then holds requests already;
    // the dispatcher must be in place to let them go on.
    RegisterDispatcherOnce();
    // Adding the same pattern twice records it once, so a single removal is enough to undo both
    // calls.
    for (const SessionSetting& entry : SessionSettingsOf(page.connectionKey))
        if (entry.kind == kInterceptionPattern && IsPattern(entry, urlPattern, resourceType, requestStage))
            return true;
    SessionSetting pattern;
    pattern.kind = kInterceptionPattern;
    pattern.connectionKey = page.connectionKey;
    pattern.texts[0] = urlPattern;
    pattern.texts[1] = resourceType;
    pattern.flag = requestStage;
    // The lambda refers to the local pattern, which lives until SendPatterns has returned.
    return SendPatterns(page, [&pattern] { RecordSessionSetting(pattern); });
}

bool RemoveInterceptionPattern(DevToolsPage& page, std::string_view urlPattern, std::string_view resourceType,
                               bool requestStage)
{
    if (!page.EnsureConnected())
        return false;
    // There is no test for whether the pattern is recorded: when nothing matches, the unchanged
    // list is sent again and the result still tells whether the page replied.
    return SendPatterns(page, [&] {
        ForgetSessionSettings(page.connectionKey, kInterceptionPattern, [&](const SessionSetting& entry) {
            return IsPattern(entry, urlPattern, resourceType, requestStage);
        });
    });
}

bool ClearInterceptionPatterns(DevToolsPage& page)
{
    if (!page.EnsureConnected())
        return false;
    // Without a predicate, the kind and the connection alone select what is forgotten. The handler
    // and the time limit stay as they are.
    return SendPatterns(page, [&page] { ForgetSessionSettings(page.connectionKey, kInterceptionPattern); });
}

}  // namespace korvex::devtools
