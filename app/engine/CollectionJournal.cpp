/*
 * Writes a collection's events into the journal as they come, and turns the runs a session left
 * cut back into inputs that carry them on. Going out, a run is begun with its settings as text,
 * completed comments are added under it, and the journal is committed when the run begins, after a
 * page and at the end. Coming back, CutCollections reads that text with the saved pages and
 * cursor, and ResumeInputs derives the next page from them. Both directions share the settings
 * text and the outcome words, so a writer and its reader must change together.
 */
#include "app/engine/CollectionJournal.h"

#include "app/engine/CachedRegions.h"
#include "app/engine/TextToInteger.h"
#include "app/journal/CommentKey.h"
#include "app/journal/Journal.h"

#include <utility>

namespace korvex::engine {

namespace {

constexpr const char* kPagesSetting = "pages=";

std::string EndReasonText(const CollectionEnd& end)
{
    switch (end.reason) {
    case CollectionEndReason::Finished: return "finished";
    case CollectionEndReason::Stopped: return "stopped";
    case CollectionEndReason::Failed: break;
    }
    // Only Failed gets here, as in "failed at page 3: " followed by the cause.
    return "failed at page " + std::to_string(end.failedPage) + ": " + end.cause;
}

}  // namespace

std::string RegionOutcomeText(RegionOutcome outcome)
{
    switch (outcome) {
    case RegionOutcome::Found: return "found";
    case RegionOutcome::NoRegion: return "none";
    case RegionOutcome::Failed: return "failed";
    case RegionOutcome::NotLookedUp: break;
    }
    // NotLookedUp becomes empty text, which RegionOutcomeOf turns back through its last return, as
    // it does any word it does not know.
    return {};
}

RegionOutcome RegionOutcomeOf(const std::string& text)
{
    if (text == "found")
        return RegionOutcome::Found;
    if (text == "none")
        return RegionOutcome::NoRegion;
    if (text == "failed")
        return RegionOutcome::Failed;
    return RegionOutcome::NotLookedUp;
}

std::string CommentRunSettings(long long pages)
{
    return kPagesSetting + std::to_string(pages);
}

long long PagesOfCommentRun(const std::string& settings)
{
    // "pages=20" loses its six leading characters and "20" is read as the number. Text without the
    // prefix gives 0, which CutCollections takes as nothing left to do.
    if (!settings.starts_with(kPagesSetting))
        return 0;
    return TextToInteger(settings.substr(std::char_traits<char>::length(kPagesSetting)));
}

std::vector<CutCollection> CutCollections(const journal::RestorableSession& session)
{
    std::vector<CutCollection> cuts;
    for (const journal::RunRecord& run : session.cutRuns) {
        CutCollection cut;
        cut.videoId = run.target;
        cut.runId = run.id;
        cut.pagesAsked = PagesOfCommentRun(run.settings);
        cut.pagesDone = run.pagesDone;
        cut.nextCursor = run.nextCursor;
        // With 5 pages asked and 3 done, two are left and the cut is kept; with 5 and 5 it is
        // dropped.
        if (run.kind != "comments" || cut.pagesAsked <= cut.pagesDone)
            continue;
        // Matched by video and not by run, so two cut runs of one video both skip all the comments
        // the session holds for it.
        for (const journal::CommentRecord& comment : session.comments)
            if (comment.videoId == run.target)
                cut.knownComments.insert(journal::CommentKey(comment));
        cuts.push_back(std::move(cut));
    }
    return cuts;
}

CollectionInputs ResumeInputs(const CutCollection& cut)
{
    CollectionInputs inputs(cut.videoId, cut.pagesAsked);
    // With 3 pages done the run goes on at page 4, using the cursor that page 3 gave.
    inputs.firstPage = cut.pagesDone + 1;
    // Before its first page was done a run has no saved cursor: it begins where any run does.
    inputs.firstCursor = cut.pagesDone > 0 ? cut.nextCursor : "0";
    inputs.knownComments = cut.knownComments;
    return inputs;
}

CollectionJournal::CollectionJournal(journal::Journal* journal, std::string videoId, long long pages,
                                     std::optional<std::int64_t> resumedRun, JournalProblemSink tell)
    : journal_(journal), videoId_(std::move(videoId)), pages_(pages), run_(resumedRun), tell_(std::move(tell))
{
}

void CollectionJournal::CollectionStarted(const std::string&, const CollectionFigures&)
{
    // A resumed run already has its id in run_, so no second run is begun and later pages go to
    // the old one.
    if (!journal_ || run_)
        return;
    journal::RunRecord run;
    run.kind = "comments";
    run.target = videoId_;
    run.settings = CommentRunSettings(pages_);
    run_ = journal_->BeginRun(run, SystemEpochSeconds());
    Commit();
}

journal::CommentRecord CommentRecordOf(const std::string& videoId, const Comment& comment)
{
    journal::CommentRecord record;
    record.videoId = videoId;
    record.cid = comment.cid;
    record.nickname = comment.nickname;
    record.uid = comment.uid;
    record.region = comment.region;
    record.secUid = comment.secUid;
    record.text = comment.text;
    record.time = comment.time;
    record.createTime = comment.createTime;
    record.regionOutcome = RegionOutcomeText(comment.regionOutcome);
    return record;
}

void CollectionJournal::CommentCompleted(const Comment& comment, const CollectionFigures&)
{
    if (journal_)
        journal_->AddComment(CommentRecordOf(videoId_, comment));
}

void CollectionJournal::PageDone(const std::string& nextCursor, const CollectionFigures& figures)
{
    if (!journal_)
        return;
    // Without a run id there is no run to put the page under, but comments added since the last
    // commit still need the one below.
    if (run_)
        journal_->RecordPage(*run_, static_cast<int>(figures.page), nextCursor);
    Commit();
}

void CollectionJournal::CollectionEnded(const CollectionEnd& end, const CollectionFigures&)
{
    if (!journal_)
        return;
    if (run_)
        journal_->EndRun(*run_, EndReasonText(end), SystemEpochSeconds());
    Commit();
}

void CollectionJournal::Commit()
{
    // Callers check journal_ first; it is used here unchecked. A problem is taken from the journal
    // even when tell_ is empty, and is then dropped.
    journal_->Commit();
    if (std::string problem = journal_->TakeProblem(); !problem.empty() && tell_)
        tell_(problem);
}

}  // namespace korvex::engine
