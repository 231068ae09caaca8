#pragma once

#include "app/engine/Pacing.h"
#include "app/engine/PageWait.h"
#include "app/engine/ServicePage.h"
#include "dataservice/DataServiceClient.h"

#include <functional>
#include <string>

namespace korvex::engine {

// How asking for one page of a paged service answer ended.
struct FetchedPage {
    enum class Outcome { Loaded, Failed, Stopped };
    Outcome outcome = Outcome::Failed;
    std::string reason;  // why the last try failed, for the user; empty unless Failed
};

// Asks for one page up to three times, `beforeRetry` apart, each time with the same request (and
// so the same cursor), and loads the first successful answer into `page`. A try fails when the
// request fails (no connection, time-out, a status that is not 2xx), the body is not JSON, or the
// answer is no success (a "status_code" other than 0, no "result" object); the reason quotes the
// service's own message. A refused token (401, 403) is not tried again: it would be refused again.
// A valid answer without items is a loaded page. `waiting` hears of every retry before its pause,
// and about once a second of a try that has had no data for `pacing.longWait`. The waits end when
// the worker is told to stop.
FetchedPage FetchPage(dataservice::DataServiceClient& client,
                      const std::function<dataservice::ServiceAnswer(const dataservice::DataServiceClient&)>& request,
                      ServicePage& page, const Pacing& pacing, const std::function<void(const PageWait&)>& waiting);

}  // namespace korvex::engine
