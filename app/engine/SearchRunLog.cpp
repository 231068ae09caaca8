/*
 * Turns search events into lines of the run log under one category. Positions and counts come
 * mostly from the figures handed over with each event, so the only state kept is the mode and the
 * start time. SearchStarted has to come before SearchEnded, which measures the time taken from
 * start_. Lost pages are written as warnings, and so is an end with lost pages or with a keyword
 * that named no place; the other lines are information.
 */
#include "app/engine/SearchRunLog.h"

#include "app/engine/RunLogText.h"
#include "platform/core/Log.h"

namespace korvex::engine {

namespace {

constexpr const char* kCategory = "search";

std::string Quoted(const std::string& keyword)
{
    return "\"" + keyword + "\"";
}

}  // namespace

SearchRunLog::SearchRunLog(SearchMode mode) : mode_(mode) {}

void SearchRunLog::SearchStarted(const SearchFigures& figures)
{
    // A steady clock does not jump when the system time is set, so the difference taken in
    // SearchEnded is the time that really passed.
    start_ = std::chrono::steady_clock::now();
    platform::LogInfo(kCategory, "started: " + Counted(static_cast<long long>(figures.keywords), "keyword") + ", " +
                                     (mode_ == SearchMode::Keyword ? "keyword" : "place") + " mode, " +
                                     Counted(figures.pages, "page") + " each");
}

void SearchRunLog::KeywordStarted(const std::string& keyword, const SearchFigures& figures)
{
    platform::LogInfo(kCategory, "keyword " + std::to_string(figures.keyword) + " of " +
                                     std::to_string(figures.keywords) + ": " + Quoted(keyword));
}

void SearchRunLog::PlaceFound(const std::string& keyword, const std::string& placeId, const SearchFigures&)
{
    platform::LogInfo(kCategory, "keyword " + Quoted(keyword) + " names place " + placeId);
}

void SearchRunLog::PageLost(const LostPage& lost, const SearchFigures& figures)
{
    // The place look-up has no page number to show, so page 0 gets its own wording. With page 2 of
    // 5 and the reason "HTTP 500" the text is "page 2 of 5 lost: HTTP 500; its later pages are not
    // asked for".
    const std::string what =
        lost.page > 0 ? "page " + std::to_string(lost.page) + " of " + std::to_string(figures.pages) + " lost: " +
                            lost.reason + "; its later pages are not asked for"
                      : "the place look-up lost: " + lost.reason + "; the keyword is skipped";
    platform::LogWarning(kCategory, "keyword " + Quoted(lost.keyword) + ": " + what);
}

void SearchRunLog::PageWaiting(const PageWait& wait, const SearchFigures& figures)
{
    // The event can come many times for one page. Attempt 1 follows no failure, and a silent time
    // above 0 means that a try is waiting for data, so only a further try is logged: attempt 2 of
    // 3 with silent 0 gives "try 2 of 3 after: " and the reason.
    if (wait.attempt > 1 && wait.silent.count() == 0)
        platform::LogInfo(kCategory, "keyword " + std::to_string(figures.keyword) + " page " +
                                         std::to_string(figures.page) + ": try " + std::to_string(wait.attempt) +
                                         " of " + std::to_string(wait.attempts) + " after: " + wait.retryReason);
}

void SearchRunLog::ListEnded(const std::string& keyword, const SearchFigures& figures)
{
    platform::LogInfo(kCategory, "keyword " + Quoted(keyword) + ": the list ended at page " +
                                     std::to_string(figures.page) + " of " + std::to_string(figures.pages) +
                                     "; no later page is asked for");
}

void SearchRunLog::SearchEnded(const SearchEnd& end, const SearchFigures& figures)
{
    std::string reason;
    switch (end.reason) {
    case SearchEndReason::Finished: reason = "finished"; break;
    case SearchEndReason::NoPlace:
        reason = "no place for keyword " + Quoted(end.keyword) + "; the keywords after it are not searched";
        break;
    case SearchEndReason::Stopped:
        reason = "stopped at keyword " + std::to_string(figures.keyword) + " of " + std::to_string(figures.keywords);
        break;
    }
    const std::string repeated = figures.videosRepeated > 0
                                     ? " (" + Counted(figures.videosRepeated, "repeated video") + " not listed again)"
                                     : "";
    const std::string line = "ended (" + reason + "): " + Counted(figures.videos, "video") + repeated + ", " +
                             Counted(static_cast<long long>(end.lostPages.size()), "page") + " lost, " +
                             SecondsText(std::chrono::steady_clock::now() - start_);
    // A stop is no warning by itself; the line becomes one only when pages had been lost before
    // it.
    if (end.reason == SearchEndReason::NoPlace || !end.lostPages.empty())
        platform::LogWarning(kCategory, line);
    else
        platform::LogInfo(kCategory, line);
}

}  // namespace korvex::engine
