#include "app/engine/CollectionRunLog.h"

#include "app/engine/RunLogText.h"
#include "platform/core/Log.h"

namespace korvex::engine {

namespace {

constexpr const char* kCategory = "collection";

}  // namespace

void CollectionRunLog::CollectionStarted(const std::string& videoId, const CollectionFigures& figures)
{
    videoId_ = videoId;
    start_ = std::chrono::steady_clock::now();
    browserLost_ = false;
    platform::LogInfo(kCategory, "video " + videoId + " started: " + Counted(figures.pages, "page") + " asked for");
}

void CollectionRunLog::BrowserLost(const CollectionFigures&)
{
    browserLost_ = true;
}

void CollectionRunLog::CollectionEnded(const CollectionEnd& end, const CollectionFigures& figures)
{
    std::string reason;
    switch (end.reason) {
    case CollectionEndReason::Finished: reason = "finished"; break;
    case CollectionEndReason::Stopped: reason = "stopped"; break;
    case CollectionEndReason::Failed:
        reason = "failed at page " + std::to_string(end.failedPage) + " of " + std::to_string(figures.pages) + ": " +
                 end.cause;
        break;
    }
    const std::string line = "video " + videoId_ + " ended (" + reason + "): " + Counted(figures.comments, "comment") +
                             ", page " + std::to_string(figures.page) + " of " + std::to_string(figures.pages) +
                             ", regions " + std::to_string(figures.regionsFound) + " found / " +
                             std::to_string(figures.regionsLookedUp) + " looked up" +
                             (figures.regionsFailed > 0 ? " / " + std::to_string(figures.regionsFailed) + " failed" : "") +
                             (browserLost_ ? ", browser lost" : "") + ", " +
                             SecondsText(std::chrono::steady_clock::now() - start_);
    if (end.reason == CollectionEndReason::Failed || browserLost_)
        platform::LogWarning(kCategory, line);
    else
        platform::LogInfo(kCategory, line);
}

}  // namespace korvex::engine
