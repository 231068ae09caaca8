#pragma once

#include "app/engine/CollectionEvents.h"

#include <chrono>
#include <optional>

namespace korvex::engine {

// The elapsed time of one comment collection and an estimate of the time it has left, from the
// figures its events hand over and the moments they came. It keeps no clock and does no I/O: the
// caller says when each event came and when it asks, so displays can ask as often as they like.
//
// The estimate is the measured time per comment (everything since the start, page requests and
// pauses included, over the comments completed) times the comments left: those of the page being
// read, and for every page still to come as many as the pages so far had on average. Between two
// comments it counts down, never below zero.
class CollectionProgress {
public:
    using Clock = std::chrono::steady_clock;

    void Started(Clock::time_point at);
    void PageLoaded(const CollectionFigures& figures);
    void CommentCompleted(const CollectionFigures& figures, Clock::time_point at);
    void Ended(Clock::time_point at);

    // Since the start, up to the end once the collection has ended; zero before the start.
    std::chrono::milliseconds Elapsed(Clock::time_point now) const;

    // None until a comment has been completed; zero once the collection has ended.
    std::optional<std::chrono::milliseconds> Remaining(Clock::time_point now) const;

private:
    std::optional<Clock::time_point> start_;
    std::optional<Clock::time_point> end_;
    std::optional<Clock::time_point> lastComment_;
    CollectionFigures figures_;
};

}  // namespace korvex::engine
