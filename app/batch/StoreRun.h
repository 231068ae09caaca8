#pragma once

#include "app/batch/BatchOptions.h"

namespace korvex::batch {

// `korvex --batch` with the shared store: --enqueue, --worker, --status or --export, run on a worker
// while this thread shows its progress and turns stop signals into stops (for --worker, the first
// ends it after its current page, a second at once). Prints what was done on stdout and every
// failure on stderr. The exit status: 0 when everything asked was done, 1 when something failed,
// 128 + the signal's number when stopped.
int RunStore(const BatchOptions& options);

}  // namespace korvex::batch
