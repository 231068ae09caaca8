#include "app/engine/CommentCollection.h"

#include "app/engine/PageFetch.h"
#include "app/engine/ServiceTime.h"
#include "json/scriptjson/ScriptJson.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

#include <algorithm>
#include <utility>

namespace korvex::engine {

namespace {

Comment ReadComment(json::ScriptJson& page, int index)
{
    const std::string item = "result.comments[" + std::to_string(index) + "]";
    Comment comment;
    comment.secUid = page.GetText(item + ".user['sec_uid']");
    comment.time = ServiceTimeText(page, item + "['create_time']");
    comment.nickname = page.GetText(item + ".user.nickname");
    comment.uid = page.GetText(item + ".user.uid");
    comment.text = page.GetText(item + ".text");
    // Ids are texts at the service; a number is taken digit for digit as the answer wrote it.
    const std::string cid = item + ".cid";
    const int cidKind = page.TypeOf(cid);
    if (cidKind == json::ScriptJson::kKindString)
        comment.cid = page.GetText(cid);
    else if (cidKind == json::ScriptJson::kKindNumber)
        comment.cid = page.GetObject(cid).ToJson();
    const std::string createTime = item + "['create_time']";
    if (page.TypeOf(createTime) == json::ScriptJson::kKindNumber) {
        const double seconds = page.GetNumber(createTime);
        if (seconds >= 0 && seconds < 1e15)
            comment.createTime = static_cast<long long>(seconds);
    }
    return comment;
}

}  // namespace

CommentCollection::CommentCollection(CollectionInputs inputs, const platform::AppConfig& config,
                                     RegionSource& regions, Pacing pacing)
    : inputs_(std::move(inputs)), client_(config), regions_(regions), pacing_(pacing)
{
}

CollectionEnd CommentCollection::Run(CollectionObserver& observer)
{
    json::ScriptJson page;
    CollectionFigures figures;
    figures.pages = std::max(0LL, inputs_.pages);
    // A cut collection carried on counts what it held: its figures, and the estimate drawn from
    // them, are of the whole video.
    figures.comments = static_cast<long long>(inputs_.knownComments.size());
    CollectionEnd end;
    const auto finish = [&](CollectionEndReason reason) {
        end.reason = reason;
        observer.CollectionEnded(end, figures);
        return end;
    };

    observer.CollectionStarted(inputs_.videoId, figures);
    std::string cursor = inputs_.firstCursor;
    for (long long pageNumber = std::max(1LL, inputs_.firstPage); pageNumber <= inputs_.pages; ++pageNumber) {
        figures.page = pageNumber;
        figures.commentsOnPage = 0;
        figures.commentOnPage = 0;
        const FetchedPage fetched =
            FetchPage([&] { return client_.GetComments(inputs_.videoId, cursor); }, page, pacing_.beforeRetry);
        if (fetched.outcome == FetchedPage::Outcome::Stopped)
            return finish(CollectionEndReason::Stopped);
        if (fetched.outcome == FetchedPage::Outcome::Failed) {
            end.failedPage = pageNumber;
            end.cause = fetched.reason;
            observer.PageLost(fetched.reason, figures);
            return finish(CollectionEndReason::Failed);
        }
        // A page's cursor is whatever the answer before it gave, empty when it gave none.
        cursor = page.GetText("result.cursor");
        const int count = page.Count("result.comments");
        figures.commentsOnPage = count;
        observer.PageLoaded(figures);
        for (int i = 0; i < count; ++i) {
            Comment comment = ReadComment(page, i);
            figures.commentOnPage = i + 1;
            if (inputs_.knownComments.contains(CommentIdentity(comment)))
                continue;
            ++figures.comments;
            observer.CommentRead(comment, figures);
            if (!platform::StopRequested()) {
                const RegionAnswer answer = regions_.LookUp(comment.secUid);
                comment.region = answer.region;
                figures.regionsLookedUp += answer.lookedUp ? 1 : 0;
                figures.regionsFound += answer.region.empty() ? 0 : 1;
                if (answer.browserLost)
                    observer.BrowserLost(figures);
            }
            // Completed also when stopped: the row being filled gets the cells known by then.
            observer.CommentCompleted(comment, figures);
            if (platform::StopRequested())
                return finish(CollectionEndReason::Stopped);
            platform::Pause(pacing_.afterComment.count());
            if (platform::StopRequested())
                return finish(CollectionEndReason::Stopped);
        }
        observer.PageDone(cursor, figures);
    }
    return finish(CollectionEndReason::Finished);
}

}  // namespace korvex::engine
