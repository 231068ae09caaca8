#pragma once

#include "app/engine/CollectionTracker.h"
#include "app/engine/SearchTracker.h"

#include <atomic>
#include <chrono>
#include <string>

namespace korvex::batch {

// Where a batch run stands, for its progress line: the trackers its search and collections feed,
// and which step and which video of how many it is at. Written by the run's worker, read by the
// main thread.
class BatchProgress {
public:
    using Clock = std::chrono::steady_clock;

    engine::SearchTracker search;
    engine::CollectionTracker collection;

    void StartingBrowser() { stage_ = Stage::Browser; }
    void Searching() { stage_ = Stage::Search; }
    // Video `index` (1-based) of `count` is about to be collected.
    void Collecting(long long index, long long count);

    // "[2/5] 采集视频 7031 · 第 1/3 页 · 评论 12/60 · …": the window's status line with the video
    // count in front and the estimate of the whole run (the videos after this one at its size).
    std::string Line(Clock::time_point now) const;

    // The same without the times, which change every second, and with a long wait for data counted
    // in tens of seconds: a new key means new figures, and a wait shows every ten seconds.
    std::string Key() const;

private:
    enum class Stage { Setup, Browser, Search, Collection };

    std::string Text(Clock::time_point now, bool withTimes) const;

    std::atomic<Stage> stage_{Stage::Setup};
    std::atomic<long long> video_{0};
    std::atomic<long long> videos_{0};
};

}  // namespace korvex::batch
