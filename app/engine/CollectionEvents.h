#pragma once

#include "app/engine/PageWait.h"
#include "app/engine/RegionSource.h"

#include <optional>
#include <string>
#include <vector>

namespace korvex::engine {

// A comment as its CommentList row shows it, columns 1 to 6.
struct Comment {
    std::string nickname;
    std::string uid;
    std::string region;  // empty until looked up, and when the profile page shows none
    std::string secUid;
    std::string text;
    std::string time;  // "yyyy-MM-dd hh:mm:ss"; empty when the answer had no creation time
    // What names the comment at the service, for telling a comment collected again apart.
    std::string cid;              // the service's comment id; empty when the answer had none
    long long createTime = 0;     // seconds since the epoch; 0 when the answer had no creation time
    RegionOutcome regionOutcome = RegionOutcome::NotLookedUp;  // what the region cell stands for
    // The commenter's IP region at the time of the comment, as the answer labels it ("浙江"); empty
    // when the answer gave none or no text.
    std::string ipLabel{};
};

// What makes a comment of one video the same comment when it is read again.
std::string CommentIdentity(const Comment& comment);

// Where the collection stands, handed with every event, for progress displays.
struct CollectionFigures {
    long long page = 0;            // the page being fetched or read, 1-based; 0 before the first
    long long pages = 0;           // pages asked for
    long long commentsOnPage = 0;  // comments on the page being read
    long long commentOnPage = 0;   // the comment being read on it, 1-based; 0 before the first
    long long comments = 0;        // comments read so far, with those a cut collection held before
    long long regionsLookedUp = 0;  // lookups made, regions taken from answers included; skipped ones are not counted
    long long regionsFound = 0;     // lookups that gave a region
    // Where the regions found came from: the comments' own labels, profile pages, the journal.
    long long regionsFromAnswer = 0;
    long long regionsFromPage = 0;
    long long regionsFromCache = 0;
    // The comment count the video's search answer showed; none when not known (an imported id).
    std::optional<long long> shownComments{};
    long long commentsRepeated = 0;  // comments the service gave again in this run, not read twice
    long long regionsFailed = 0;    // lookups that failed (skipped ones included), stopped ones not
};

enum class CollectionEndReason {
    Finished,  // every page asked for was read
    Failed,    // a page failed every try; the comments before it were read
    Stopped,   // the collection's worker was told to stop
};

struct CollectionEnd {
    CollectionEndReason reason = CollectionEndReason::Finished;
    long long failedPage = 0;  // Failed: the page that could not be fetched
    std::string cause;         // Failed: why its last try failed, for the user
    // Finished: the page after which the service said its list had ended, when that came before
    // the pages asked for; 0 otherwise.
    long long listEndedAt = 0;
};

// A failed collection as the user is told it: "视频 7031 第 2 页：数据服务返回 HTTP 500".
std::string CollectionFailureText(const std::string& videoId, const CollectionEnd& end);

// What the collection reports, in the order it happens: CollectionStarted; per page PageLoaded and,
// per comment, CommentRead (everything but the region, before the lookup) then CommentCompleted
// (with the region), then PageDone with the cursor of the next page; or PageLost, which ends the
// collection; PageWaiting, any number of times before a page's PageLoaded or PageLost, while it is
// tried again or waits long for data; BrowserLost once, right after the
// lookup that found the browser gone; RegionsFailing once, right after the third lookup in a row
// that failed with the browser still there; CollectionEnded last, exactly once. A comment that was read
// is always completed, also when the collection is stopped during its lookup (its region then
// stays empty). Every call is made on the collection's thread, and the collection goes on only
// when it returns. A stop during a call ends the collection right after it.
class CollectionObserver {
public:
    virtual ~CollectionObserver() = default;
    virtual void CollectionStarted(const std::string& /*videoId*/, const CollectionFigures& /*figures*/) {}
    virtual void PageLoaded(const CollectionFigures& /*figures*/) {}
    virtual void PageWaiting(const PageWait& /*wait*/, const CollectionFigures& /*figures*/) {}
    virtual void PageLost(const std::string& /*reason*/, const CollectionFigures& /*figures*/) {}
    virtual void CommentRead(const Comment& /*comment*/, const CollectionFigures& /*figures*/) {}
    virtual void CommentCompleted(const Comment& /*comment*/, const CollectionFigures& /*figures*/) {}
    virtual void PageDone(const std::string& /*nextCursor*/, const CollectionFigures& /*figures*/) {}
    virtual void BrowserLost(const CollectionFigures& /*figures*/) {}
    virtual void RegionsFailing(const RegionAnswer& /*lastFailure*/, const CollectionFigures& /*figures*/) {}
    virtual void CollectionEnded(const CollectionEnd& /*end*/, const CollectionFigures& /*figures*/) {}
};

// Hands every event of one collection to several observers, in the order they are given, so that
// the window, a progress display and the run log can all follow one run. The observers outlive it.
class CollectionFanOut : public CollectionObserver {
public:
    explicit CollectionFanOut(std::vector<CollectionObserver*> observers);

    void CollectionStarted(const std::string& videoId, const CollectionFigures& figures) override;
    void PageLoaded(const CollectionFigures& figures) override;
    void PageWaiting(const PageWait& wait, const CollectionFigures& figures) override;
    void PageLost(const std::string& reason, const CollectionFigures& figures) override;
    void CommentRead(const Comment& comment, const CollectionFigures& figures) override;
    void CommentCompleted(const Comment& comment, const CollectionFigures& figures) override;
    void PageDone(const std::string& nextCursor, const CollectionFigures& figures) override;
    void BrowserLost(const CollectionFigures& figures) override;
    void RegionsFailing(const RegionAnswer& lastFailure, const CollectionFigures& figures) override;
    void CollectionEnded(const CollectionEnd& end, const CollectionFigures& figures) override;

private:
    std::vector<CollectionObserver*> observers_;
};

}  // namespace korvex::engine
