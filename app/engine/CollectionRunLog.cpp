/*
 * Sums up a collection in the run log: a line at the start, one for a retried page and one at the
 * end. The video id, start time and lost browser are held from the earlier events until
 * CollectionEnded puts them into the closing line, so CollectionStarted has to come first.
 */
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
    // Cleared so that a browser lost in one collection does not turn the next one's closing line
    // into a warning.
    browserLost_ = false;
    platform::LogInfo(kCategory, "video " + videoId + " started: " + Counted(figures.pages, "page") + " asked for");
}

// Try 2 of 3 for page 4 gives "page 4: try 2 of 3 after: " and the reason. A first try, or a wait
// whose silent time is not zero, writes nothing.
void CollectionRunLog::PageWaiting(const PageWait& wait, const CollectionFigures& figures)
{
    // Once per retry; a long wait is logged by the request when it ends.
    if (wait.attempt > 1 && wait.silent.count() == 0)
        platform::LogInfo(kCategory, "video " + videoId_ + " page " + std::to_string(figures.page) + ": try " +
                                         std::to_string(wait.attempt) + " of " + std::to_string(wait.attempts) +
                                         " after: " + wait.retryReason);
}

void CollectionRunLog::BrowserLost(const CollectionFigures&)
{
    // Only remembered here; it shows in the closing line and raises its level.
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
    std::string comments = Counted(figures.comments, "comment");
    // The number the video shows is optional, and is left out rather than written as 0 when it is
    // not known.
    if (figures.shownComments)
        comments += " (the video shows " + std::to_string(*figures.shownComments) + ")";
    if (figures.commentsRepeated > 0)
        comments += ", " + Counted(figures.commentsRepeated, "repeated comment") + " skipped";
    // Zero means that no early end was noted, so the part is left out when the collection read
    // through to the last page asked for.
    if (end.listEndedAt > 0)
        comments += ", the list ended after page " + std::to_string(end.listEndedAt);
    const std::string line = "video " + videoId_ + " ended (" + reason + "): " + comments +
                             ", page " + std::to_string(figures.page) + " of " + std::to_string(figures.pages) +
                             ", regions " + RegionsLogText(figures) +
                             (browserLost_ ? ", browser lost" : "") + ", " +
                             SecondsText(std::chrono::steady_clock::now() - start_);
    // A lost browser makes the line a warning even when the collection finished, as comments after
    // it can lack their region.
    if (end.reason == CollectionEndReason::Failed || browserLost_)
        platform::LogWarning(kCategory, line);
    else
        platform::LogInfo(kCategory, line);
}

}  // namespace korvex::engine
