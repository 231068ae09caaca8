#pragma once

#include "app/FailedRegionRows.h"
#include "app/WindowJournal.h"
#include "app/engine/CollectionTracker.h"
#include "app/engine/SearchTracker.h"
#include "devtools/session/PageSession.h"
#include "platform/core/Worker.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

namespace korvex::app {

// A video whose comments are to be collected, read off its VideoList row on the window's thread
// when the collection was asked for.
struct CollectionTarget {
    std::uint64_t key = 0;  // the row's RowKey, which names it whatever is inserted or cleared
    std::string videoId;
    std::optional<engine::CutCollection> resume;  // where a cut collection of the video carries on
    std::optional<long long> shownComments{};      // the comment count its search answer showed
};

// A collection waiting for the running one to end, and the status its row had before it queued.
struct QueuedCollection {
    CollectionTarget target;
    std::string earlierStatus;
};

// What the window's handlers and the workers share, alive from start to exit.
struct ApplicationState {
    // Set by "1 初始化浏览器"; read only on the window's thread.
    bool browserReady = false;
    // "1 初始化浏览器" and "获取" run on these, one at a time each.
    platform::WorkerHandle browserSetupWorker;
    platform::WorkerHandle browserPathWorker;
    // "导出" runs on this, one export at a time.
    platform::WorkerHandle exportWorker;
    platform::WorkerHandle searchWorker;
    platform::WorkerHandle commentWorker;
    // The VideoList row whose comments are collected by the collection started last; -1 when none.
    std::atomic<int> collectingRow{-1};
    // That row's RowKey, which still names it after the list is cleared and refilled; 0 when none.
    std::atomic<std::uint64_t> collectingKey{0};
    // Window's thread only: whether a collection runs, and the videos queued behind it. Collections
    // run one at a time, so their rows never interleave and the stop always reaches the one running.
    bool collectionRunning = false;
    std::deque<QueuedCollection> collectionQueue;
    // Set when a region lookup found the browser gone: the user has been told, and lookups are
    // skipped until the browser is initialised again.
    std::atomic<bool> browserGone{false};
    // The browser's DevTools endpoints and the current page, taken in turns.
    devtools::PageSession browser;
    // Where the search and the collection stand, for the status line; fed by their workers.
    engine::SearchTracker searchProgress;
    engine::CollectionTracker collectionProgress;
    // The journal of the rows, runs and regions; it works without one.
    WindowJournal journal;
    // Window's thread only: the comment count each VideoList row's search answer showed, by RowKey.
    std::unordered_map<std::uint64_t, long long> shownComments;
    // Window's thread only: the comment rows whose region lookup failed, and whether they are
    // being looked up again (on regionRetryWorker).
    FailedRegionRows failedRegions;
    bool regionRetryRunning = false;
    platform::WorkerHandle regionRetryWorker;
    // Window's thread only: what the browser's initialisation does now or how it ended, for the
    // status line; and whether a DevToolsPort setting that is no port has been told.
    std::string browserStatus;
    bool portProblemTold = false;
};

}  // namespace korvex::app
