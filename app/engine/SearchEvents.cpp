/*
 * Passes each event of a search on to several observers, so that the search itself needs to know
 * only one, and words the message for a page that was lost. Every handler calls the same handler
 * of each observer in turn, on the calling thread and in the order of the list, with the arguments
 * unchanged.
 */
#include "app/engine/SearchEvents.h"

#include <utility>

namespace korvex::engine {

std::string LostPageText(const LostPage& lost)
{
    // A page of 0 or less marks a failure in finding the keyword's place, before any result page,
    // so the text names the place instead of a page number.
    const std::string where = lost.page > 0 ? " 第 " + std::to_string(lost.page) + " 页" : std::string(" 地点");
    return "“" + lost.keyword + "”" + where + "：" + lost.reason;
}

// Only the list of pointers is taken over. The handlers use them without a null check, so each
// must be non-null and stay valid for as long as events arrive.
SearchFanOut::SearchFanOut(std::vector<SearchObserver*> observers) : observers_(std::move(observers)) {}

void SearchFanOut::SearchStarted(const SearchFigures& figures)
{
    for (SearchObserver* observer : observers_)
        observer->SearchStarted(figures);
}

void SearchFanOut::KeywordStarted(const std::string& keyword, const SearchFigures& figures)
{
    for (SearchObserver* observer : observers_)
        observer->KeywordStarted(keyword, figures);
}

void SearchFanOut::PlaceFound(const std::string& keyword, const std::string& placeId, const SearchFigures& figures)
{
    for (SearchObserver* observer : observers_)
        observer->PlaceFound(keyword, placeId, figures);
}

void SearchFanOut::PageLoaded(const std::string& keyword, long long videosOnPage, const SearchFigures& figures)
{
    for (SearchObserver* observer : observers_)
        observer->PageLoaded(keyword, videosOnPage, figures);
}

void SearchFanOut::PageWaiting(const PageWait& wait, const SearchFigures& figures)
{
    for (SearchObserver* observer : observers_)
        observer->PageWaiting(wait, figures);
}

void SearchFanOut::PageLost(const LostPage& lost, const SearchFigures& figures)
{
    for (SearchObserver* observer : observers_)
        observer->PageLost(lost, figures);
}

void SearchFanOut::ListEnded(const std::string& keyword, const SearchFigures& figures)
{
    for (SearchObserver* observer : observers_)
        observer->ListEnded(keyword, figures);
}

void SearchFanOut::VideoFound(const FoundVideo& video, const SearchFigures& figures)
{
    for (SearchObserver* observer : observers_)
        observer->VideoFound(video, figures);
}

void SearchFanOut::SearchEnded(const SearchEnd& end, const SearchFigures& figures)
{
    for (SearchObserver* observer : observers_)
        observer->SearchEnded(end, figures);
}

}  // namespace korvex::engine
