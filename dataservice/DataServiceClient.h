#pragma once

#include "platform/core/AppConfig.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace korvex::dataservice {

// Why a page of the service gave no answer worth reading.
enum class ServiceFailure {
    None,
    Transport,        // no connection or a broken transfer
    TimedOut,         // no connection in time, or no data for a minute
    HttpStatus,       // an answer whose status is not 2xx
    RedirectRefused,  // a redirect to another host, which would have carried the token there
    Stopped,          // the calling worker was asked to stop
    Configuration,    // the configured base address cannot be used; nothing was sent
};

// One answer of the service. `text` is whatever body arrived, also on failure.
struct ServiceAnswer {
    std::string text;
    ServiceFailure failure = ServiceFailure::None;
    std::string reason;  // for the user, in the window's language; empty on success
    long status = 0;     // the HTTP status; 0 when no answer came

    bool Ok() const { return failure == ServiceFailure::None; }
};

// Whether a status says that the service refused the token (401, 403).
bool TokenRefused(long status);

// What the user is told when the service refused the token: it names the AppToken setting.
// `serviceWords`, the service's own message, is quoted when there is one.
std::string TokenRefusedText(const std::string& what, const std::string& serviceWords);

// Client of the outside data service: one GET to "/api.php" per page, answered with JSON text.
// Every call stands alone; the caller pages by passing back the previous answer's cursor ("0" for
// the first page). Each worker creates its own client. A failed request is logged and says why in
// the answer; the APP-TOKEN never leaves for another host, not even through a redirect.
class DataServiceClient {
public:
    // The service's base address and token from the program's configuration.
    DataServiceClient();
    explicit DataServiceClient(const platform::AppConfig& config);

    // One page of videos for a keyword; `mode` 1 searches videos, any other mode places. The answer
    // is read as UTF-8 when it is valid UTF-8, else as GBK.
    ServiceAnswer Search(std::string_view keyword, int mode, std::string_view cursor) const;

    // One page of the comments of a video. The id is percent-encoded, so an id from an imported
    // file cannot add parameters of its own.
    ServiceAnswer GetComments(std::string_view awemeId, std::string_view cursor) const;

    // One page of the videos of a place. The id and every cursor are percent-encoded as well.
    ServiceAnswer GetPlaceVideos(std::string_view poiId, std::string_view cursor) const;

    // Called on the requesting thread about once a second while a request waits, with how long no
    // data has come.
    using WaitWatcher = std::function<void(std::chrono::milliseconds silent)>;
    void WatchWaits(WaitWatcher watcher) { waitWatcher_ = std::move(watcher); }

private:
    enum class AnswerText { Utf8, Utf8OrGbk };
    ServiceAnswer Fetch(const std::string& query, AnswerText kind) const;

    std::string baseAddress_;
    std::string appToken_;       // a secret: never logged or shown
    std::string addressProblem_;  // why the base address is refused; empty when it is usable
    WaitWatcher waitWatcher_;
};

}  // namespace korvex::dataservice
