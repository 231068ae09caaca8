/*
 * Builds the failure text and the identity key of a comment, and relays collection events to a
 * list of observers. The relay holds nothing but that list: each event runs through it
 * synchronously on the caller's thread, passing on the same references, so a slow observer delays
 * both those after it and the collection itself.
 */
#include "app/engine/CollectionEvents.h"

#include "app/journal/CommentKey.h"

#include <utility>

namespace korvex::engine {

std::string CollectionFailureText(const std::string& videoId, const CollectionEnd& end)
{
    // Needs an end whose reason is Failed; a default one would read as page 0 with no cause.
    return "视频 " + videoId + " 第 " + std::to_string(end.failedPage) + " 页：" + end.cause;
}

std::string CommentIdentity(const Comment& comment)
{
    // Region, nickname and label are left out, so a comment gives the same key before and after
    // its region lookup.
    journal::CommentRecord record;
    record.cid = comment.cid;
    record.uid = comment.uid;
    record.text = comment.text;
    record.createTime = comment.createTime;
    return journal::CommentKey(record);
}

// The pointers are not owned and must not be null, since the loops call through them unchecked. An
// empty list makes every event a no-op.
CollectionFanOut::CollectionFanOut(std::vector<CollectionObserver*> observers) : observers_(std::move(observers)) {}

void CollectionFanOut::CollectionStarted(const std::string& videoId, const CollectionFigures& figures)
{
    for (CollectionObserver* observer : observers_)
        observer->CollectionStarted(videoId, figures);
}

void CollectionFanOut::PageLoaded(const CollectionFigures& figures)
{
    for (CollectionObserver* observer : observers_)
        observer->PageLoaded(figures);
}

void CollectionFanOut::PageWaiting(const PageWait& wait, const CollectionFigures& figures)
{
    for (CollectionObserver* observer : observers_)
        observer->PageWaiting(wait, figures);
}

void CollectionFanOut::PageLost(const std::string& reason, const CollectionFigures& figures)
{
    for (CollectionObserver* observer : observers_)
        observer->PageLost(reason, figures);
}

void CollectionFanOut::CommentRead(const Comment& comment, const CollectionFigures& figures)
{
    for (CollectionObserver* observer : observers_)
        observer->CommentRead(comment, figures);
}

void CollectionFanOut::CommentCompleted(const Comment& comment, const CollectionFigures& figures)
{
    for (CollectionObserver* observer : observers_)
        observer->CommentCompleted(comment, figures);
}

void CollectionFanOut::PageDone(const std::string& nextCursor, const CollectionFigures& figures)
{
    for (CollectionObserver* observer : observers_)
        observer->PageDone(nextCursor, figures);
}

void CollectionFanOut::BrowserLost(const CollectionFigures& figures)
{
    for (CollectionObserver* observer : observers_)
        observer->BrowserLost(figures);
}

void CollectionFanOut::RegionsFailing(const RegionAnswer& lastFailure, const CollectionFigures& figures)
{
    for (CollectionObserver* observer : observers_)
        observer->RegionsFailing(lastFailure, figures);
}

void CollectionFanOut::CollectionEnded(const CollectionEnd& end, const CollectionFigures& figures)
{
    // An exception from one observer would keep this last event from those after it.
    for (CollectionObserver* observer : observers_)
        observer->CollectionEnded(end, figures);
}

}  // namespace korvex::engine
