/*
 * Asks the data service for one page, trying again after a failure, and reports whether the page
 * was loaded, failed or was stopped. Each answer goes through Judge, which fills the caller's page
 * and turns a bad answer into a reason and a verdict on whether another try makes sense. One
 * PageWait record is shared by the retry loop and the client's wait callback, so both tell the
 * observer about the same try.
 */
#include "app/engine/PageFetch.h"

#include "platform/core/Log.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

namespace korvex::engine {

namespace {

struct TryResult {
    std::string reason;  // empty when the page loaded
    bool final = false;  // no point in trying again
};

TryResult Judge(const dataservice::ServiceAnswer& answer, ServicePage& page, std::size_t attempt)
{
    // The checks go from transport to content: Refusal is asked only of a page whose Load
    // succeeded.
    if (!answer.Ok()) {
        // An error status often comes with the service's own words.
        const std::string words =
            answer.failure == dataservice::ServiceFailure::HttpStatus ? ServiceWords(answer.text) : std::string();
        if (dataservice::TokenRefused(answer.status))
            return {dataservice::TokenRefusedText("HTTP " + std::to_string(answer.status), words), true};
        // The service's words go in full-width brackets, which ShortReason in the progress texts
        // cuts off again.
        return {words.empty() ? answer.reason : answer.reason + "（" + words + "）", false};
    }
    if (!page.Load(answer.text)) {
        // The client has logged its own failures; an answer that is no JSON is logged here.
        platform::LogWarning("dataservice", "try " + std::to_string(attempt + 1) + ": an answer of " +
                                                std::to_string(answer.text.size()) + " bytes that is not JSON");
        return {"数据服务返回的内容不是 JSON", false};
    }
    if (const std::optional<std::string> refusal = page.Refusal()) {
        platform::LogWarning("dataservice",
                             "try " + std::to_string(attempt + 1) + ": the service answered no success: " + *refusal);
        return {*refusal, page.TokenRefused()};
    }
    return {};
}

}  // namespace

FetchedPage FetchPage(dataservice::DataServiceClient& client,
                      const std::function<dataservice::ServiceAnswer(const dataservice::DataServiceClient&)>& request,
                      ServicePage& page, const Pacing& pacing, const std::function<void(const PageWait&)>& waiting)
{
    const RetryPauses& beforeRetry = pacing.beforeRetry;
    PageWait wait;
    wait.attempts = static_cast<int>(beforeRetry.size()) + 1;
    // The callback holds references to locals of this call, so every return goes through done,
    // which replaces it with an empty one.
    client.WatchWaits([&](std::chrono::milliseconds silent) {
        if (silent < pacing.longWait || !waiting)
            return;
        wait.silent = silent;
        waiting(wait);
    });
    const auto done = [&](FetchedPage fetched) {
        client.WatchWaits({});
        return fetched;
    };
    for (std::size_t attempt = 0;; ++attempt) {
        wait.attempt = static_cast<int>(attempt) + 1;
        wait.silent = {};
        const dataservice::ServiceAnswer answer = request(client);
        // Checked before Judge, so a stop is never reported as a failed page.
        if (platform::StopRequested() || answer.failure == dataservice::ServiceFailure::Stopped)
            return done({FetchedPage::Outcome::Stopped, {}});
        const TryResult result = Judge(answer, page, attempt);
        if (result.reason.empty())
            return done({FetchedPage::Outcome::Loaded, {}});
        // With two pauses the attempts are 0, 1 and 2; ending at 2 also keeps beforeRetry[attempt]
        // below within the array.
        if (attempt == beforeRetry.size() || result.final)
            return done({FetchedPage::Outcome::Failed, result.reason});
        // Announces the coming try before its pause: after attempt 0 fails, the observer hears of
        // try 2 of 3.
        wait.attempt = static_cast<int>(attempt) + 2;
        wait.retryReason = result.reason;
        wait.silent = {};
        if (waiting)
            waiting(wait);
        platform::Pause(beforeRetry[attempt].count());
        // A stop during the pause must not lead to another request.
        if (platform::StopRequested())
            return done({FetchedPage::Outcome::Stopped, {}});
    }
}

}  // namespace korvex::engine
