#pragma once

#include "devtools/cdp/CdpConnection.h"
#include "devtools/cdp/EventHandlers.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

// Request interception on a page: requests that match the page's patterns are held by the browser
// and shown to the page's handler, whose answer lets each go on unchanged or changed, fails it, or
// answers it with a response of its own (see FetchAnswer.h).
//
// The handler fills `answer` with a JSON object text, normally the `info` it got (InterceptionInfo,
// PausedRequest.h) changed where it wants a change; `requestStage` is false for a held response. It
// runs on a pool thread, several requests at once; every held request is answered exactly once,
// also when the handler throws or answers garbage.
using InterceptionHandler = std::function<void(std::string& answer, const std::string& tag, bool requestStage,
                                               const std::string& url, const std::string& info)>;

// Registers the page connection's handler, replacing an earlier one; false when the page cannot
// connect. Without a handler, held requests go on unchanged.
bool SetInterceptionHandler(DevToolsPage& page, InterceptionHandler handler, std::string tag);

// How long a held request of the page may wait for its handler's answer, counted from its arrival
// (kDefaultHeldRequestLimit, 30 s, unless set). Once it has passed, the request goes on unchanged
// (logged) and the handler's late answer is dropped. False when the page cannot connect.
bool SetInterceptionAnswerLimit(DevToolsPage& page, std::chrono::milliseconds limit);

// The patterns of the page: each one recorded for the connection (so that a child session attached
// later gets them) and the whole list sent to the page and then to every child session
// ("Fetch.enable", or "Fetch.disable" once the list is empty). True when the page's own command got
// its reply, or, for Add, when the pattern was there already (nothing is sent then). False without
// a connection: the lists belong to the connection.
bool AddInterceptionPattern(DevToolsPage& page, std::string_view urlPattern, std::string_view resourceType,
                            bool requestStage);
bool RemoveInterceptionPattern(DevToolsPage& page, std::string_view urlPattern, std::string_view resourceType,
                               bool requestStage);
bool ClearInterceptionPatterns(DevToolsPage& page);

// Answers one "Fetch.requestPaused" event of the connection: shows the request to the handler and
// sends the answer built from what it returned, unless `answer` was claimed first (the time limit
// passed): then the handler is not asked, or its late answer is dropped.
void HandleInterceptedRequest(const std::string& eventText, ConnectionId connectionId, ConnectionKey connectionKey,
                              const std::string& sessionId, const std::shared_ptr<HeldRequestAnswer>& answer);

}  // namespace korvex::devtools
