#pragma once

#include "devtools/session/PageSession.h"
#include "platform/core/Worker.h"

#include <atomic>
#include <cstdint>

namespace korvex::app {

// What the window's handlers and the workers share, alive from start to exit.
struct ApplicationState {
    // Set by "1 初始化浏览器"; read only on the window's thread.
    bool browserReady = false;
    platform::WorkerHandle searchWorker;
    platform::WorkerHandle commentWorker;
    // The VideoList row whose comments are collected by the collection started last; -1 when none.
    std::atomic<int> collectingRow{-1};
    // That row's RowKey, which still names it after the list is cleared and refilled; 0 when none.
    std::atomic<std::uint64_t> collectingKey{0};
    // The browser's DevTools endpoints and the current page, taken in turns.
    devtools::PageSession browser;
};

}  // namespace korvex::app
