#pragma once

#include "app/engine/PageWait.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvex::engine {

// A video as its VideoList row shows it.
struct FoundVideo {
    std::string description;
    std::string id;
    std::string time;  // "yyyy-MM-dd hh:mm:ss"; empty when the answer had no creation time
    std::optional<long long> commentCount{};  // "statistics"."comment_count"; none when the answer had none
};

// A page the search could not fetch in its tries; the paging of its keyword ended there.
struct LostPage {
    std::string keyword;
    long long page = 0;  // 1-based; 0 is the place look-up of place mode
    std::string reason;  // why the last try failed, for the user
};

// The lost page as the user is told it: "“美食” 第 2 页：数据服务返回 HTTP 500".
std::string LostPageText(const LostPage& lost);

// Where the search stands, handed with every event, for progress displays.
struct SearchFigures {
    std::size_t keyword = 0;  // the keyword being searched, 1-based; 0 before the first
    std::size_t keywords = 0;
    long long page = 0;   // the page being fetched of that keyword, 1-based; 0 before the first
    long long pages = 0;  // pages asked for per keyword
    long long videos = 0;  // videos found so far, every keyword
    long long lostPages = 0;
    long long videosRepeated = 0;  // videos found again (on another page or keyword), not listed twice
};

enum class SearchEndReason {
    Finished,  // every keyword was searched; some pages may be lost
    NoPlace,   // place mode: a keyword named no place, and the keywords after it were not searched
    Stopped,   // the search's worker was told to stop
};

struct SearchEnd {
    SearchEndReason reason = SearchEndReason::Finished;
    std::string keyword;  // NoPlace: the keyword that named no place
    std::vector<LostPage> lostPages;
};

// What the search reports, in the order it happens: SearchStarted first, exactly once; per keyword
// KeywordStarted, in place mode
// PlaceFound (or a PageLost of page 0), then per page PageLoaded followed by one VideoFound per
// video, or PageLost, which ends that keyword's paging; PageWaiting any number of times before a
// page's PageLoaded or PageLost (or PlaceFound), while it is tried again or waits long for data;
// ListEnded after a page whose answer says the keyword's list has ended before the pages asked for
// (its paging ends there); SearchEnded comes last, exactly once.
// Every call is made on the search's thread, and the search goes on only when it returns: an
// observer that hands rows to a window can wait there until they are shown. A stop during a call
// ends the search right after it.
class SearchObserver {
public:
    virtual ~SearchObserver() = default;
    virtual void SearchStarted(const SearchFigures& /*figures*/) {}
    virtual void KeywordStarted(const std::string& /*keyword*/, const SearchFigures& /*figures*/) {}
    virtual void PlaceFound(const std::string& /*keyword*/, const std::string& /*placeId*/,
                            const SearchFigures& /*figures*/)
    {
    }
    virtual void PageLoaded(const std::string& /*keyword*/, long long /*videosOnPage*/,
                            const SearchFigures& /*figures*/)
    {
    }
    virtual void PageWaiting(const PageWait& /*wait*/, const SearchFigures& /*figures*/) {}
    virtual void PageLost(const LostPage& /*lost*/, const SearchFigures& /*figures*/) {}
    virtual void ListEnded(const std::string& /*keyword*/, const SearchFigures& /*figures*/) {}
    virtual void VideoFound(const FoundVideo& /*video*/, const SearchFigures& /*figures*/) {}
    virtual void SearchEnded(const SearchEnd& /*end*/, const SearchFigures& /*figures*/) {}
};

// Hands every event of one search to several observers, in the order they are given, so that the
// window, a progress display and the run log can all follow one run. The observers outlive it.
class SearchFanOut : public SearchObserver {
public:
    explicit SearchFanOut(std::vector<SearchObserver*> observers);

    void SearchStarted(const SearchFigures& figures) override;
    void KeywordStarted(const std::string& keyword, const SearchFigures& figures) override;
    void PlaceFound(const std::string& keyword, const std::string& placeId, const SearchFigures& figures) override;
    void PageLoaded(const std::string& keyword, long long videosOnPage, const SearchFigures& figures) override;
    void PageWaiting(const PageWait& wait, const SearchFigures& figures) override;
    void PageLost(const LostPage& lost, const SearchFigures& figures) override;
    void ListEnded(const std::string& keyword, const SearchFigures& figures) override;
    void VideoFound(const FoundVideo& video, const SearchFigures& figures) override;
    void SearchEnded(const SearchEnd& end, const SearchFigures& figures) override;

private:
    std::vector<SearchObserver*> observers_;
};

}  // namespace korvex::engine
