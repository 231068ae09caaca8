/*
 * Collects events from the collection's thread into one shared state that displays copy out
 * through Take. Counts and texts are stored as they arrive, while times and estimates are worked
 * out by the progress object at the moment of asking. One mutex covers the state, the progress and
 * the moment of the last wait, so a copy does not mix two events.
 */
#include "app/engine/CollectionTracker.h"

#include <algorithm>

namespace korvex::engine {

CollectionSnapshot CollectionTracker::Take(Clock::time_point now, long long collectionsToCome) const
{
    std::lock_guard lock(mutex_);
    CollectionSnapshot snapshot = state_;
    snapshot.elapsed = progress_.Elapsed(now);
    snapshot.expectedComments = progress_.ExpectedComments();
    snapshot.remaining = progress_.Remaining(now, collectionsToCome);
    // A wait noted with 5 s of silence and asked about 2 s later shows 7 s. Only the copy is
    // changed; adding to state_ would count the same time again at every call.
    if (snapshot.wait && snapshot.wait->silent.count() > 0)
        snapshot.wait->silent += std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(now - waitNoted_, Clock::duration(0)));
    return snapshot;
}

void CollectionTracker::CollectionStarted(const std::string& videoId, const CollectionFigures& figures)
{
    // Read before the lock, so that waiting for a display to finish its copy does not shift the
    // moment of the event.
    const Clock::time_point at = Clock::now();
    std::lock_guard lock(mutex_);
    progress_.Started(at);
    state_.started = true;
    state_.running = true;
    state_.videoId = videoId;
    state_.figures = figures;
    state_.endReason.reset();
    state_.wait.reset();
    state_.listEndedAt = 0;
    // What failed before is no part of this collection.
    state_.lastFailure.clear();
}

void CollectionTracker::PageLoaded(const CollectionFigures& figures)
{
    std::lock_guard lock(mutex_);
    progress_.PageLoaded(figures);
    state_.figures = figures;
    state_.wait.reset();
}

void CollectionTracker::PageWaiting(const PageWait& wait, const CollectionFigures& figures)
{
    const Clock::time_point at = Clock::now();
    std::lock_guard lock(mutex_);
    // The progress is not told, so the estimate stays on the last page loaded or comment completed
    // while the display already shows the page being waited for.
    state_.figures = figures;
    state_.wait = wait;
    waitNoted_ = at;
}

void CollectionTracker::PageLost(const std::string& reason, const CollectionFigures& figures)
{
    std::lock_guard lock(mutex_);
    state_.figures = figures;
    state_.wait.reset();
    // Uses the video id stored at the start. The text stays after the collection has ended, until
    // another failure replaces it or a new collection starts.
    state_.lastFailure = CollectionFailureText(state_.videoId, {CollectionEndReason::Failed, figures.page, reason});
}

void CollectionTracker::CommentRead(const Comment&, const CollectionFigures& figures)
{
    std::lock_guard lock(mutex_);
    state_.figures = figures;
}

void CollectionTracker::CommentCompleted(const Comment&, const CollectionFigures& figures)
{
    const Clock::time_point at = Clock::now();
    std::lock_guard lock(mutex_);
    progress_.CommentCompleted(figures, at);
    state_.figures = figures;
}

void CollectionTracker::BrowserLost(const CollectionFigures& figures)
{
    std::lock_guard lock(mutex_);
    state_.figures = figures;
    state_.lastFailure = "视频 " + state_.videoId + "：浏览器已关闭或无响应，其余评论的地区不再查询";
}

void CollectionTracker::CollectionEnded(const CollectionEnd& end, const CollectionFigures& figures)
{
    const Clock::time_point at = Clock::now();
    std::lock_guard lock(mutex_);
    progress_.Ended(at);
    state_.running = false;
    state_.figures = figures;
    state_.endReason = end.reason;
    // A wait cut short by a stop would otherwise stay on display after the end.
    state_.wait.reset();
    state_.listEndedAt = end.listEndedAt;
}

}  // namespace korvex::engine
