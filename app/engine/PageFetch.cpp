#include "app/engine/PageFetch.h"

#include "json/scriptjson/ScriptJson.h"
#include "platform/core/Log.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

namespace korvex::engine {

FetchedPage FetchPage(const std::function<dataservice::ServiceAnswer()>& request, json::ScriptJson& page,
                      const RetryPauses& beforeRetry)
{
    for (std::size_t attempt = 0;; ++attempt) {
        const dataservice::ServiceAnswer answer = request();
        if (platform::StopRequested() || answer.failure == dataservice::ServiceFailure::Stopped)
            return {FetchedPage::Outcome::Stopped, {}};
        if (answer.Ok() && page.Load(answer.text))
            return {FetchedPage::Outcome::Loaded, {}};
        // The client has logged its own failures; an answer that is no JSON is logged here.
        if (answer.Ok())
            platform::LogWarning("dataservice", "try " + std::to_string(attempt + 1) + ": an answer of " +
                                                    std::to_string(answer.text.size()) + " bytes that is not JSON");
        if (attempt == beforeRetry.size())
            return {FetchedPage::Outcome::Failed, answer.Ok() ? "数据服务返回的内容不是 JSON" : answer.reason};
        platform::Pause(beforeRetry[attempt].count());
        if (platform::StopRequested())
            return {FetchedPage::Outcome::Stopped, {}};
    }
}

}  // namespace korvex::engine
