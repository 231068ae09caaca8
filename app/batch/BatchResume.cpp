/*
 * Converts batch options to and from their journal record and works out what a cut run still has
 * to do. On a resume the record passes through OptionsOfRecord and WorkLeft, and CollectionJobs
 * then matches the videos against the runs in that BatchWork. A new run hands CollectionJobs a
 * BatchWork without runs, so its videos start at page one.
 */
#include "app/batch/BatchResume.h"

#include "app/WindowTexts.h"
#include "app/engine/CollectionJournal.h"
#include "app/journal/CommentKey.h"

#include <deque>
#include <map>

namespace korvex::batch {

namespace {

constexpr const char* kFinished = "finished";

// Used for writing the record and for reading it back, so a changed name would turn the filter of
// records already stored into None.
const char* FilterName(FilterBy filter)
{
    switch (filter) {
    case FilterBy::Text: return "text";
    case FilterBy::Region: return "region";
    case FilterBy::None: break;
    }
    return "";
}

}  // namespace

// The region retry, region source, summary sheet and region table are not recorded;
// OptionsOfRecord takes them from the resuming command line.
journal::BatchRecord RecordOfOptions(const BatchOptions& options)
{
    journal::BatchRecord batch;
    // One list serves both kinds of run; `searches` tells OptionsOfRecord whether it holds
    // keywords or video ids.
    batch.inputs = options.searches ? options.keywords : options.videoIds;
    batch.searches = options.searches;
    batch.placeMode = options.mode == engine::SearchMode::Place;
    batch.videoPages = options.videoPages;
    batch.commentPages = options.commentPages;
    batch.output = options.output;
    batch.videoIdsOutput = options.videoIdsOutput;
    batch.filterKeywords = options.exportKeywords;
    batch.filterBy = FilterName(options.filterBy);
    batch.browser = options.browserPath;
    batch.showBrowser = options.showBrowser;
    return batch;
}

BatchOptions OptionsOfRecord(const journal::BatchRecord& batch, const BatchOptions& given)
{
    BatchOptions options;
    options.resume = true;
    options.searches = batch.searches;
    (batch.searches ? options.keywords : options.videoIds) = batch.inputs;
    options.mode = batch.placeMode ? engine::SearchMode::Place : engine::SearchMode::Keyword;
    options.videoPages = batch.videoPages;
    options.commentPages = batch.commentPages;
    options.output = given.output.empty() ? batch.output : given.output;
    options.videoIdsOutput = batch.videoIdsOutput;
    options.exportKeywords = batch.filterKeywords;
    // Text that matches neither name falls back to None, which exports every comment.
    options.filterBy = batch.filterBy == FilterName(FilterBy::Text)     ? FilterBy::Text
                       : batch.filterBy == FilterName(FilterBy::Region) ? FilterBy::Region
                                                                        : FilterBy::None;
    options.browserPath = given.browserPath.empty() ? batch.browser : given.browserPath;
    // A resume can turn the visible browser on but not off.
    options.showBrowser = given.showBrowser || batch.showBrowser;
    options.retryFailedRegions = given.retryFailedRegions;
    options.regionSource = given.regionSource;
    options.summarySheet = given.summarySheet;
    options.regionSummaryOutput = given.regionSummaryOutput;
    return options;
}

BatchWork WorkLeft(const journal::BatchRecord& batch, const journal::RestorableSession& session)
{
    BatchWork work;
    work.runs = session.batchRuns;
    work.comments = session.comments;
    // A run started from video ids has nothing to search; its videos come back through
    // OptionsOfRecord.
    if (!batch.searches)
        return work;
    for (const std::string& keyword : batch.inputs) {
        bool searched = false;
        // One finished search of the keyword is enough, even if other runs of it were cut.
        for (const journal::RunRecord& run : session.batchRuns)
            searched = searched || (run.kind == "search" && run.target == keyword && run.endReason == kFinished);
        if (!searched)
            work.keywords.push_back(keyword);
    }
    for (const journal::VideoRecord& video : session.videos)
        if (video.status == app::kSearchedStatus)
            work.videosFound.push_back(video.videoId);
    return work;
}

std::vector<CollectionJob> CollectionJobs(const std::vector<std::string>& videoIds, long long pages,
                                          const BatchWork& work)
{
    // The queues point into `work.runs`, which stays unchanged during this call.
    std::map<std::string, std::deque<const journal::RunRecord*>> runsOf;
    for (const journal::RunRecord& run : work.runs)
        if (run.kind == "comments")
            runsOf[run.target].push_back(&run);

    std::vector<CollectionJob> jobs;
    for (const std::string& videoId : videoIds) {
        std::deque<const journal::RunRecord*>& runs = runsOf[videoId];
        if (runs.empty()) {
            jobs.push_back({engine::CollectionInputs(videoId, pages), std::nullopt});
            continue;
        }
        const journal::RunRecord& run = *runs.front();
        // Taken before the finished check, so a finished run uses up one listing: an id listed
        // twice with one finished run is skipped once, then started afresh.
        runs.pop_front();
        engine::CutCollection cut;
        cut.videoId = videoId;
        cut.runId = run.id;
        // The cut run's own page count applies, not `pages`: with 3 of 5 pages done, it goes on at
        // page 4.
        cut.pagesAsked = engine::PagesOfCommentRun(run.settings);
        cut.pagesDone = run.pagesDone;
        cut.nextCursor = run.nextCursor;
        // Killed between its last page and its end, a run has nothing left.
        if (run.endReason == kFinished || cut.pagesDone >= cut.pagesAsked)
            continue;
        // Comments are matched by video, not by run, so those of an earlier run of the same video
        // count as known too.
        for (const journal::CommentRecord& comment : work.comments)
            if (comment.videoId == videoId)
                cut.knownComments.insert(journal::CommentKey(comment));
        jobs.push_back({engine::ResumeInputs(cut), run.id});
    }
    return jobs;
}

}  // namespace korvex::batch
