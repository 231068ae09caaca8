#pragma once

#include "app/engine/Pacing.h"
#include "dataservice/DataServiceClient.h"

#include <functional>
#include <string>

namespace korvex::json {
class ScriptJson;
}

namespace korvex::engine {

// How asking for one page of a paged service answer ended.
struct FetchedPage {
    enum class Outcome { Loaded, Failed, Stopped };
    Outcome outcome = Outcome::Failed;
    std::string reason;  // why the last try failed, for the user; empty unless Failed
};

// Asks for one page up to three times, `beforeRetry` apart, each time with the same request (and
// so the same cursor), and loads the first usable answer into `page`. A try fails when the request
// fails (no connection, time-out, a status that is not 2xx) or the body is not JSON; a valid answer
// without items is a loaded page. The waits end when the worker is told to stop.
FetchedPage FetchPage(const std::function<dataservice::ServiceAnswer()>& request, json::ScriptJson& page,
                      const RetryPauses& beforeRetry);

}  // namespace korvex::engine
