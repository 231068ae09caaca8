/*
 * Turns the callbacks of a search or a collection into plain text lines, so that a test can
 * compare a whole run, in order, with strings. Each recorder is both an observer and an
 * `EventLines`: its callbacks format a line and hand it to `Add`, which may also pull the stop in
 * the middle of the run. Full videos, comments and waits are kept beside the lines, and the end
 * and the final figures are copied when the run reports its end, so read those two only after
 * that.
 */
#pragma once

#include "app/engine/CollectionEvents.h"
#include "app/engine/SearchEvents.h"

#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace korvex::test {

// The events of a run, one line each; pulls `stop` when an event's line starts with `stopOn`.
class EventLines {
public:
    // Copies of a stop source share one state, so a recorder given the fixture's `stop` stops the
    // run on the test's thread. A default source is one of its own that no run listens to.
    explicit EventLines(std::stop_source stop) : stop_(std::move(stop)) {}

    // Matched as a prefix: "page 2" matches "page 2: 5" but also "page 20: 5". Include the colon
    // to mean one page only.
    std::string stopOn;
    std::vector<std::string> events;

protected:
    void Add(std::string event)
    {
        // Every string starts with the empty one, so without the check for empty the first event
        // would pull the stop. The comparison has to come before the move below, and the event
        // that pulls the stop is still written down.
        if (!stopOn.empty() && event.starts_with(stopOn))
            stop_.request_stop();
        events.push_back(std::move(event));
    }

private:
    std::stop_source stop_;
};

// Writes down every event of a search, with the figures that matter for it.
class SearchRecorder : public engine::SearchObserver, public EventLines {
public:
    explicit SearchRecorder(std::stop_source stop = {}) : EventLines(std::move(stop)) {}

    void KeywordStarted(const std::string& keyword, const engine::SearchFigures& f) override
    {
        Add("keyword " + keyword + " " + std::to_string(f.keyword) + "/" + std::to_string(f.keywords));
    }
    void PlaceFound(const std::string& keyword, const std::string& placeId, const engine::SearchFigures&) override
    {
        Add("place " + keyword + " " + placeId);
    }
    void PageLoaded(const std::string& keyword, long long videos, const engine::SearchFigures& f) override
    {
        Add("page " + keyword + " " + std::to_string(f.page) + "/" + std::to_string(f.pages) + ": " +
            std::to_string(videos));
    }
    void PageLost(const engine::LostPage& lost, const engine::SearchFigures&) override
    {
        Add("lost " + lost.keyword + " " + std::to_string(lost.page));
    }
    void ListEnded(const std::string& keyword, const engine::SearchFigures& f) override
    {
        Add("list ended " + keyword + " " + std::to_string(f.page));
    }
    // Kept apart from the events: how many come depends on how long a request takes.
    void PageWaiting(const engine::PageWait& wait, const engine::SearchFigures&) override { waits.push_back(wait); }
    void VideoFound(const engine::FoundVideo& video, const engine::SearchFigures&) override
    {
        videos.push_back(video);
        Add("video " + video.id);
    }
    void SearchEnded(const engine::SearchEnd& end, const engine::SearchFigures& f) override
    {
        this->end = end;
        figures = f;
        // The enumerator's value is the index, so these texts must stand in the order of the enum,
        // and a new reason needs its text here or the index runs past the array.
        static constexpr const char* kReasons[] = {"finished", "no place", "stopped"};
        Add(std::string("end ") + kReasons[static_cast<int>(end.reason)]);
    }

    std::vector<engine::FoundVideo> videos;
    std::vector<engine::PageWait> waits;
    engine::SearchEnd end;
    engine::SearchFigures figures;
};

// The same for a collection. A comment shows as "read <page>/<pages> <n>/<on page> <uid>" and
// "done <uid> <region>".
class CollectionRecorder : public engine::CollectionObserver, public EventLines {
public:
    explicit CollectionRecorder(std::stop_source stop = {}) : EventLines(std::move(stop)) {}

    void CollectionStarted(const std::string& videoId, const engine::CollectionFigures& f) override
    {
        Add("start " + videoId + " " + std::to_string(f.pages));
    }
    void PageLoaded(const engine::CollectionFigures& f) override
    {
        Add("page " + std::to_string(f.page) + ": " + std::to_string(f.commentsOnPage));
    }
    void PageLost(const std::string&, const engine::CollectionFigures& f) override
    {
        Add("lost " + std::to_string(f.page));
    }
    void CommentRead(const engine::Comment& comment, const engine::CollectionFigures& f) override
    {
        Add("read " + std::to_string(f.page) + "/" + std::to_string(f.pages) + " " + std::to_string(f.commentOnPage) +
            "/" + std::to_string(f.commentsOnPage) + " " + comment.uid);
    }
    void CommentCompleted(const engine::Comment& comment, const engine::CollectionFigures&) override
    {
        // Kept on completion and not on reading, because the region is filled in by then; a
        // comment that was read but never completed shows only as a "read" line.
        comments.push_back(comment);
        Add("done " + comment.uid + " " + comment.region);
    }
    void BrowserLost(const engine::CollectionFigures&) override { Add("browser lost"); }
    // Kept apart from the events: how many come depends on how long a request takes.
    void PageWaiting(const engine::PageWait& wait, const engine::CollectionFigures&) override { waits.push_back(wait); }
    void RegionsFailing(const engine::RegionAnswer&, const engine::CollectionFigures&) override
    {
        Add("regions failing");
    }
    void CollectionEnded(const engine::CollectionEnd& end, const engine::CollectionFigures& f) override
    {
        // The parameter hides the member of the same name, hence `this->`.
        this->end = end;
        figures = f;
        // Not the list the search uses: here index 1 is "failed", there it is "no place".
        static constexpr const char* kReasons[] = {"finished", "failed", "stopped"};
        Add(std::string("end ") + kReasons[static_cast<int>(end.reason)]);
    }

    std::vector<engine::Comment> comments;
    std::vector<engine::PageWait> waits;
    engine::CollectionEnd end;
    engine::CollectionFigures figures;
};

}  // namespace korvex::test
