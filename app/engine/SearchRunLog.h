#pragma once

#include "app/engine/SearchEvents.h"
#include "app/engine/VideoSearch.h"

#include <chrono>

namespace korvex::engine {

// Writes what a search does into the run log, one line per event that matters to someone reading
// it afterwards: its start (keywords, mode, pages), each keyword and the place it names, each page
// tried again and each page lost with its cause, a list that ended before the pages asked for, and
// its end with the reason, the videos found (and those found again) and the time taken. Its
// requests are logged by the data service client; videos are not logged one by one.
class SearchRunLog : public SearchObserver {
public:
    explicit SearchRunLog(SearchMode mode);

    void SearchStarted(const SearchFigures& figures) override;
    void KeywordStarted(const std::string& keyword, const SearchFigures& figures) override;
    void PlaceFound(const std::string& keyword, const std::string& placeId, const SearchFigures& figures) override;
    void PageWaiting(const PageWait& wait, const SearchFigures& figures) override;
    void ListEnded(const std::string& keyword, const SearchFigures& figures) override;
    void PageLost(const LostPage& lost, const SearchFigures& figures) override;
    void SearchEnded(const SearchEnd& end, const SearchFigures& figures) override;

private:
    SearchMode mode_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace korvex::engine
