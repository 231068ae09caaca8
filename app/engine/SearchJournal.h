#pragma once

#include "app/engine/CollectionJournal.h"
#include "app/engine/SearchEvents.h"
#include "app/engine/VideoSearch.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvex::journal {
class Journal;
}

namespace korvex::engine {

// Records a search in the journal as it goes: a run per keyword (mode and pages asked), the pages
// loaded, how it ended; a commit at every page, which makes the videos found on the page before
// durable. The video rows themselves are written by whoever shows them. A journal that is missing
// or has stopped working is passed by; its first problem goes to `tell`.
class SearchJournal : public SearchObserver {
public:
    SearchJournal(journal::Journal* journal, SearchMode mode, long long pages, JournalProblemSink tell);

    void KeywordStarted(const std::string& keyword, const SearchFigures& figures) override;
    void PageLoaded(const std::string& keyword, long long videosOnPage, const SearchFigures& figures) override;
    void PageLost(const LostPage& lost, const SearchFigures& figures) override;
    void SearchEnded(const SearchEnd& end, const SearchFigures& figures) override;

private:
    void EndKeyword(const std::string& reason);
    void Commit();

    journal::Journal* journal_;
    std::string settings_;
    std::optional<std::int64_t> run_;
    bool pagesLost_ = false;  // the keyword's paging ended at a page that failed
    JournalProblemSink tell_;
};

}  // namespace korvex::engine
