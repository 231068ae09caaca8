#include "app/engine/SearchTracker.h"

#include <algorithm>

namespace korvex::engine {

SearchSnapshot SearchTracker::Take(Clock::time_point now) const
{
    std::lock_guard lock(mutex_);
    SearchSnapshot snapshot = state_;
    if (state_.started)
        snapshot.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max((state_.running ? now : end_) - start_, Clock::duration(0)));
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

void SearchTracker::PageLoaded(const std::string&, long long, const SearchFigures& figures)
{
    std::lock_guard lock(mutex_);
    state_.figures = figures;
    ++state_.pagesLoaded;
}

void SearchTracker::PageLost(const LostPage& lost, const SearchFigures& figures)
{
    std::lock_guard lock(mutex_);
    state_.figures = figures;
    state_.lastFailure = LostPageText(lost);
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
    if (end.reason == SearchEndReason::NoPlace)
        state_.lastFailure = "“" + end.keyword + "” 未查到相关关键词信息";
}

}  // namespace korvex::engine
