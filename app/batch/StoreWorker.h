#pragma once

#include "app/batch/BatchOptions.h"
#include "app/batch/BatchProgress.h"

#include <atomic>
#include <string>
#include <vector>

namespace korvex::batch {

// How a store run went, for its summary and its exit status.
struct StoreOutcome {
    std::vector<std::string> lines;     // for stdout: what was done
    std::vector<std::string> failures;  // for stderr, one each; none when everything asked was done
    bool stopped = false;
};

// `korvex --batch --worker`: takes the store's waiting videos one after another (or one a dead
// worker left, once its lease has run out), collects each from the page after the last one stored
// with that page's cursor, and writes every page's comments together with the next cursor in one
// transaction, so that a kill loses nothing committed. A lease renewed on a thread of its own keeps
// the video the worker's; a run that loses it stops at once and writes nothing more. The video ends
// done, or failed with its cause, and the next is taken until none is waiting or taken by another
// worker (whose lease may run out); with --follow, the worker waits for more. Regions come from the store's cache first, shared by every worker.
//
// `stopAfterPage` (the first Ctrl+C) ends the worker after its current page: the video goes back to
// the queue with that page stored. A stop of the worker's thread ends it at its next wait; the page
// being read is then not stored, and the next worker reads it again. Runs on a worker.
StoreOutcome RunStoreWorker(const BatchOptions& options, BatchProgress& progress,
                            const std::atomic<bool>& stopAfterPage);

}  // namespace korvex::batch
