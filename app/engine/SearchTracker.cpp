/*
 * Keeps one snapshot of the search up to date under a mutex: the search's thread writes it through
 * the events, and display threads copy it with Take. Times that go on growing are not stored. The
 * events note the moments they count from, and Take works out the durations for the moment it is
 * given.
 */
#include "app/engine/SearchTracker.h"

#include <algorithm>

namespace korvex::engine {

SearchSnapshot SearchTracker::Take(Clock::time_point now) const
{
    std::lock_guard lock(mutex_);
    SearchSnapshot snapshot = state_;
    // While the search runs the time counts up to `now`; after its end it stands still at end_.
    // The caller reads `now` before the lock is held, so a search that starts in between could
    // give a negative time, which is raised to 0.
    if (state_.started)
        snapshot.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max((state_.running ? now : end_) - start_, Clock::duration(0)));
    // A wait noted with 4000 ms of silence and asked about 1500 ms later shows 5500 ms. A silent
    // time of 0 is no wait for data and stays 0.
    if (snapshot.wait && snapshot.wait->silent.count() > 0)
        snapshot.wait->silent += std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(now - waitNoted_, Clock::duration(0)));
    return snapshot;
}

void SearchTracker::SearchStarted(const SearchFigures& figures)
{
    const Clock::time_point at = Clock::now();
    std::lock_guard lock(mutex_);
    start_ = at;
    state_.started = true;
    state_.running = true;
    state_.keyword.clear();
    state_.figures = figures;
    state_.endReason.reset();
    state_.wait.reset();
    state_.listEndedKeyword.clear();
    state_.listEndedAt = 0;
    state_.pagesLoaded = 0;
    // What failed before is no part of this search.
    state_.lastFailure.clear();
}

void SearchTracker::KeywordStarted(const std::string& keyword, const SearchFigures& figures)
{
    std::lock_guard lock(mutex_);
    state_.keyword = keyword;
    state_.figures = figures;
}

void SearchTracker::PlaceFound(const std::string&, const std::string&, const SearchFigures& figures)
{
    std::lock_guard lock(mutex_);
    state_.figures = figures;
    state_.wait.reset();
}

void SearchTracker::PageLoaded(const std::string&, long long, const SearchFigures& figures)
{
    std::lock_guard lock(mutex_);
    state_.figures = figures;
    ++state_.pagesLoaded;
    state_.wait.reset();
}

void SearchTracker::PageWaiting(const PageWait& wait, const SearchFigures& figures)
{
    // Read before the lock, so that waiting for a display's copy does not shift the moment noted.
    const Clock::time_point at = Clock::now();
    std::lock_guard lock(mutex_);
    state_.figures = figures;
    state_.wait = wait;
    waitNoted_ = at;
}

void SearchTracker::PageLost(const LostPage& lost, const SearchFigures& figures)
{
    std::lock_guard lock(mutex_);
    state_.figures = figures;
    state_.wait.reset();
    state_.lastFailure = LostPageText(lost);
}

void SearchTracker::ListEnded(const std::string& keyword, const SearchFigures& figures)
{
    std::lock_guard lock(mutex_);
    state_.figures = figures;
    // Kept when the next keyword starts, so a display can still show it; only another ended list
    // or a new search replaces it.
    state_.listEndedKeyword = keyword;
    state_.listEndedAt = figures.page;
}

void SearchTracker::VideoFound(const FoundVideo&, const SearchFigures& figures)
{
    std::lock_guard lock(mutex_);
    state_.figures = figures;
}

void SearchTracker::SearchEnded(const SearchEnd& end, const SearchFigures& figures)
{
    const Clock::time_point at = Clock::now();
    std::lock_guard lock(mutex_);
    end_ = at;
    state_.running = false;
    state_.figures = figures;
    state_.endReason = end.reason;
    // A stop can end the search during a wait, with no PageLoaded or PageLost to clear it.
    state_.wait.reset();
    // This replaces the text of an earlier lost page; the other end reasons leave that text in
    // place.
    if (end.reason == SearchEndReason::NoPlace)
        state_.lastFailure = "“" + end.keyword + "” 未查到相关关键词信息";
}

}  // namespace korvex::engine
