/*
 * Reads a video's comments page by page, finds a region for the new ones and reports each step to
 * an observer. A page is fetched with the cursor the page before it gave; its comments are checked
 * against those held or already read, looked up, completed and followed by a pause where one is
 * due. Run leaves through one closing step that reports the end, whether finished, stopped or
 * failed. The failure count lives in the object, so NoteFailure and the check after it in Run have
 * to stay in that order.
 */
#include "app/engine/CommentCollection.h"

#include "app/engine/AnswerLabel.h"
#include "app/engine/PageFetch.h"
#include "app/engine/ServicePage.h"
#include "app/engine/ServiceTime.h"
#include "platform/core/Log.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

#include <algorithm>
#include <utility>

namespace korvex::engine {

namespace {

// Ids are read from the answer's text digit for digit, whether it wrote them as texts or as numbers.
Comment ReadComment(ServicePage& page, long long index)
{
    const std::string item = "/result/comments/" + std::to_string(index);
    Comment comment;
    comment.secUid = page.Exact(item + "/user/sec_uid");
    comment.time = ServiceTimeText(page, item + "/create_time");
    comment.nickname = page.Text(item + "/user/nickname");
    comment.uid = page.Exact(item + "/user/uid");
    comment.text = page.Text(item + "/text");
    comment.cid = page.Exact(item + "/cid");
    comment.ipLabel = IpLabelAt(page, item + "/ip_label");
    const std::optional<long long> seconds = page.Integer(item + "/create_time");
    // A time that is missing, negative or has more than fifteen digits leaves createTime at its
    // default; the text in `time` is read separately and is not affected.
    if (seconds && *seconds >= 0 && *seconds < 1'000'000'000'000'000LL)
        comment.createTime = *seconds;
    return comment;
}

// Adds a region found to the count of where it came from. A source that does not say (a stand-in)
// counts as the profile page.
void CountOrigin(const RegionAnswer& answer, CollectionFigures& figures)
{
    // An answer without a region is not counted under any origin, so the three origin counts add
    // up to regionsFound.
    if (answer.region.empty())
        return;
    ++figures.regionsFound;
    if (answer.origin == RegionOrigin::Answer)
        ++figures.regionsFromAnswer;
    else if (answer.origin == RegionOrigin::Cache)
        ++figures.regionsFromCache;
    else
        ++figures.regionsFromPage;
}

}  // namespace

RegionAnswer CommentCollection::RegionOf(const Comment& comment)
{
    // A comment without a label falls through to the lookup by secUid even under the Answer
    // setting. With a label no lookup is made, though the answer is marked as looked up so that it
    // counts in the figures.
    if (regionSource_ == platform::RegionSourceSetting::Answer && !comment.ipLabel.empty()) {
        RegionAnswer answer;
        answer.region = RegionOfLabel(comment.ipLabel);
        answer.lookedUp = true;
        answer.origin = RegionOrigin::Answer;
        return answer;
    }
    return regions_.LookUp(comment.secUid);
}

bool CommentCollection::PausesAfter(const RegionAnswer& answer) const
{
    // Under Profile the pause comes after every new comment, even one answered from the cache.
    // Otherwise only a lookup that went past both the answer and the cache is paced.
    if (regionSource_ == platform::RegionSourceSetting::Profile)
        return true;
    return answer.lookedUp && answer.origin != RegionOrigin::Answer && answer.origin != RegionOrigin::Cache;
}

void CommentCollection::NoteFailure(const RegionAnswer& answer, const std::string& secUid, CollectionFigures& figures)
{
    // Anything but a failure breaks the row: two failures, a region found and one more failure
    // leave the count at 1.
    if (!answer.Failed()) {
        failuresInRow_ = 0;
        return;
    }
    // A lookup cut off by a stop says nothing about the source, so it neither adds to the row nor
    // breaks it.
    if (answer.failure == LookupFailure::Stopped)
        return;
    // Skipped lookups count here as well, since those comments also end without a region; only the
    // row below leaves them out.
    ++figures.regionsFailed;
    // Lookups skipped for a browser known gone have been told once already.
    if (answer.lookedUp && answer.failure != LookupFailure::BrowserLost)
        ++failuresInRow_;
    platform::LogWarning("collection", "video " + inputs_.videoId + ": the region of " + secUid +
                                           " could not be read (" + LookupFailureText(answer) + ")");
}

CommentCollection::CommentCollection(CollectionInputs inputs, const platform::AppConfig& config,
                                     RegionSource& regions, Pacing pacing)
    : inputs_(std::move(inputs)),
      client_(config),
      regions_(regions),
      regionSource_(config.regionSource),
      pacing_(pacing)
{
}

CollectionEnd CommentCollection::Run(CollectionObserver& observer)
{
    ServicePage page;
    CollectionFigures figures;
    figures.pages = std::max(0LL, inputs_.pages);
    figures.shownComments = inputs_.shownComments;
    // Identities first seen in this run, kept apart from knownComments: a comment held from before
    // is passed over silently, while one given twice in this run counts as repeated.
    std::unordered_set<std::string> read;
    // A cut collection carried on counts what it held: its figures, and the estimate drawn from
    // them, are of the whole video.
    figures.comments = static_cast<long long>(inputs_.knownComments.size());
    CollectionEnd end;
    // Works on `end` and `figures` by reference, so the failed page, its cause and listEndedAt
    // must be set before it is called.
    const auto finish = [&](CollectionEndReason reason) {
        end.reason = reason;
        observer.CollectionEnded(end, figures);
        return end;
    };

    observer.CollectionStarted(inputs_.videoId, figures);
    std::string cursor = inputs_.firstCursor;
    // A first page below 1 is raised to 1. With no pages asked for the loop is not entered, and
    // the collection ends at once as finished.
    for (long long pageNumber = std::max(1LL, inputs_.firstPage); pageNumber <= inputs_.pages; ++pageNumber) {
        figures.page = pageNumber;
        // Cleared before the fetch, so that waits and a lost page are reported without the comment
        // counts of the page before.
        figures.commentsOnPage = 0;
        figures.commentOnPage = 0;
        // The cursor does not change until the fetch has succeeded, so each try asks for the same
        // page.
        const FetchedPage fetched = FetchPage(
            client_,
            [&](const dataservice::DataServiceClient& client) { return client.GetComments(inputs_.videoId, cursor); },
            page, pacing_, [&](const PageWait& wait) { observer.PageWaiting(wait, figures); });
        if (fetched.outcome == FetchedPage::Outcome::Stopped)
            return finish(CollectionEndReason::Stopped);
        if (fetched.outcome == FetchedPage::Outcome::Failed) {
            end.failedPage = pageNumber;
            end.cause = fetched.reason;
            observer.PageLost(fetched.reason, figures);
            return finish(CollectionEndReason::Failed);
        }
        // A page's cursor is whatever the answer before it gave, empty when it gave none.
        const std::string sent = cursor;
        cursor = page.Exact("/result/cursor");
        const long long count = page.Count("/result/comments");
        figures.commentsOnPage = count;
        observer.PageLoaded(figures);
        for (long long i = 0; i < count; ++i) {
            Comment comment = ReadComment(page, i);
            figures.commentOnPage = i + 1;
            const std::string identity = CommentIdentity(comment);
            // Held comments are already in figures.comments from the start; counting them here
            // would add them twice. They also cost no lookup and no pause.
            if (inputs_.knownComments.contains(identity))
                continue;
            if (!read.insert(identity).second) {
                ++figures.commentsRepeated;
                continue;
            }
            ++figures.comments;
            observer.CommentRead(comment, figures);
            bool paced = true;
            if (!platform::StopRequested()) {
                const RegionAnswer answer = RegionOf(comment);
                paced = PausesAfter(answer);
                comment.region = answer.region;
                comment.regionOutcome = OutcomeOf(answer);
                figures.regionsLookedUp += answer.lookedUp ? 1 : 0;
                CountOrigin(answer, figures);
                NoteFailure(answer, comment.secUid, figures);
                if (answer.browserLost)
                    observer.BrowserLost(figures);
                // Told once in a run: the row can reach the limit again after a success, but the
                // flag stays set.
                if (failuresInRow_ == kFailuresToTell && !failuresTold_) {
                    failuresTold_ = true;
                    observer.RegionsFailing(answer, figures);
                }
            } else if (!comment.secUid.empty()) {
                // A lookup skipped for a stop is recorded as failed when there was an id to look
                // up; without one the outcome keeps its default.
                comment.regionOutcome = RegionOutcome::Failed;
            }
            // Completed also when stopped: the row being filled gets the cells known by then.
            observer.CommentCompleted(comment, figures);
            // Stopping inside a page skips PageDone, so a resumed run asks for this page again and
            // passes over the comments already held.
            if (platform::StopRequested())
                return finish(CollectionEndReason::Stopped);
            if (paced)
                platform::Pause(pacing_.afterComment.count());
            // Asked again because a stop may come during the pause, and the next comment should
            // not be begun then.
            if (platform::StopRequested())
                return finish(CollectionEndReason::Stopped);
        }
        // Comes after the page's last comment, since an observer that saves the cursor would
        // otherwise skip unread comments on resuming.
        observer.PageDone(cursor, figures);
        // An unchanged cursor would fetch the same page again, so it ends the list too. With 10
        // pages asked and the list over at page 4, listEndedAt is 4 and the end is still Finished;
        // on page 10 itself nothing is noted, as no page asked for is missing.
        if ((page.HasMore() == false || cursor == sent) && pageNumber < inputs_.pages) {
            end.listEndedAt = pageNumber;
            break;
        }
    }
    return finish(CollectionEndReason::Finished);
}

}  // namespace korvex::engine
