#pragma once

#include "app/engine/SearchEvents.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace korvex::engine {

// Where the search followed last stands, as a progress display shows it.
struct SearchSnapshot {
    bool started = false;  // a search has started since the tracker was made
    bool running = false;
    std::string keyword;  // the keyword being searched, or the last one
    SearchFigures figures;
    std::optional<SearchEndReason> endReason;  // once it has ended
    long long pagesLoaded = 0;  // pages of the search that came, every keyword
    std::chrono::milliseconds elapsed{0};
    std::string lastFailure;  // the last failure of the search followed, for the user; empty when none
    // The page being tried again or waiting long for data; `silent` counted up to the moment asked.
    std::optional<PageWait> wait;
    // The last keyword whose list ended before the pages asked for, and the page it ended at.
    std::string listEndedKeyword;
    long long listEndedAt = 0;
};

// Follows the searches run one after another, for displays on other threads, as CollectionTracker
// follows the collections: a short lock per event, a copy whenever a display asks.
class SearchTracker : public SearchObserver {
public:
    using Clock = std::chrono::steady_clock;

    // Any thread.
    SearchSnapshot Take(Clock::time_point now) const;

    void SearchStarted(const SearchFigures& figures) override;
    void KeywordStarted(const std::string& keyword, const SearchFigures& figures) override;
    void PageLoaded(const std::string& keyword, long long videosOnPage, const SearchFigures& figures) override;
    void PlaceFound(const std::string& keyword, const std::string& placeId, const SearchFigures& figures) override;
    void PageWaiting(const PageWait& wait, const SearchFigures& figures) override;
    void PageLost(const LostPage& lost, const SearchFigures& figures) override;
    void ListEnded(const std::string& keyword, const SearchFigures& figures) override;
    void VideoFound(const FoundVideo& video, const SearchFigures& figures) override;
    void SearchEnded(const SearchEnd& end, const SearchFigures& figures) override;

private:
    mutable std::mutex mutex_;
    SearchSnapshot state_;
    Clock::time_point start_;
    Clock::time_point end_;
    Clock::time_point waitNoted_;
};

}  // namespace korvex::engine
