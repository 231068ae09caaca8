#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the journal keeps of the two lists and of the runs that filled them.
namespace korvex::journal {

// A row of the video list, in the list's own words.
struct VideoRecord {
    std::string videoId;
    std::string title;
    std::string status;
    std::string time;
    std::optional<std::int64_t> commentCount{};  // what the video's search answer showed; none when unknown
};

// A row of the comment list, with the comment's identity at the service.
struct CommentRecord {
    std::string videoId;
    std::string cid;  // the service's comment id; empty when the answer had none
    std::string nickname;
    std::string uid;
    std::string region;
    std::string secUid;
    std::string text;
    std::string time;
    std::int64_t createTime = 0;  // seconds since the epoch, as the service gave it
    // How its region lookup ended: "found", "none" (the page shows none), "failed" (to be looked
    // up again), or empty (not looked up, or written by a program that did not record it).
    std::string regionOutcome{};
};

// A search or a collection: what it was asked, how far it came, how it ended.
struct RunRecord {
    std::int64_t id = 0;
    std::string kind;      // "search" or "comments"
    std::string target;    // the keyword, place or video id it works on
    std::string settings;  // what else it was asked (pages, mode), as the caller wrote it
    int pagesDone = 0;
    std::string nextCursor;  // the cursor of the first page not yet done
    bool ended = false;
    std::string endReason;
};

// What a run without a window was asked, so that a cut one can be carried on as it was asked.
struct BatchRecord {
    std::int64_t id = 0;
    std::vector<std::string> inputs;  // the video ids to collect, or the keywords when it searches
    bool searches = false;
    bool placeMode = false;
    long long videoPages = 1;
    long long commentPages = 1;
    std::string output;  // the comments file; its name says its format
    std::string videoIdsOutput;
    std::vector<std::string> filterKeywords;
    std::string filterBy;  // "text", "region", or empty for none
    std::string browser;
    bool showBrowser = false;
};

// The lists and cut runs of a session that did not end cleanly.
struct RestorableSession {
    std::vector<std::int64_t> videoRowIds;
    std::vector<VideoRecord> videos;
    std::vector<CommentRecord> comments;
    std::vector<RunRecord> cutRuns;
    // When the session was a run without a window: what it was asked, and every run it began, ended
    // or cut, in the order they began (some may have begun in sessions before, carrying it on).
    std::optional<BatchRecord> batch;
    std::vector<RunRecord> batchRuns;

    // Whether there are no list rows or cut runs to offer back.
    bool Empty() const { return videos.empty() && comments.empty() && cutRuns.empty(); }
};

}  // namespace korvex::journal
