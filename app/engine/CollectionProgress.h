#pragma once

#include "app/engine/CollectionEvents.h"

#include <chrono>
#include <optional>

namespace korvex::engine {

// The elapsed time of one comment collection and an estimate of the time it has left, from the
// figures its events hand over and the moments they came. It keeps no clock and does no I/O: the
// caller says when each event came and when it asks, so displays can ask as often as they like.
//
// The pace is measured between completed comments, each span one whole lookup and pause (the
// first comment also carries the first page request and the browser's warm-up, so it counts only
// while it is the one comment there is); page requests on the way are part of it. The estimate is
// that pace times the comments left: those of the page being read, and for every page still to
// come as many as the pages so far had on average. Between two comments it counts down, never
// below zero. The pace outlives the collection, so that collections queued after it can be
// estimated before their first comment.
class CollectionProgress {
public:
    using Clock = std::chrono::steady_clock;

    // Starts a new collection: everything but the pace of the collections before is forgotten.
    void Started(Clock::time_point at);
    void PageLoaded(const CollectionFigures& figures);
    void CommentCompleted(const CollectionFigures& figures, Clock::time_point at);
    void Ended(Clock::time_point at);

    // Since the start, up to the end once the collection has ended; zero before the start.
    std::chrono::milliseconds Elapsed(Clock::time_point now) const;

    // The comments this collection will have read at its end, by the same reckoning as the
    // estimate; none before its first page. After the end, the comments it read.
    std::optional<long long> ExpectedComments() const;

    // The time left of this collection and of `collectionsToCome` more of the same size at the
    // same pace. None while nothing has been measured, or the size of this collection is not known
    // yet; zero once it has ended with none to come.
    std::optional<std::chrono::milliseconds> Remaining(Clock::time_point now, long long collectionsToCome = 0) const;

private:
    // Milliseconds per comment: this collection's once a comment is completed, else the last one's.
    std::optional<double> Pace() const;

    std::optional<Clock::time_point> start_;
    std::optional<Clock::time_point> end_;
    std::optional<Clock::time_point> firstComment_;
    long long firstCommentCount_ = 0;
    std::optional<Clock::time_point> lastComment_;
    CollectionFigures figures_;
    std::optional<double> earlierPace_;
};

}  // namespace korvex::engine
