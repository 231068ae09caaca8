#pragma once

#include <array>
#include <chrono>

namespace korvex::engine {

// The waits before the second and the third try of a page that failed.
using RetryPauses = std::array<std::chrono::milliseconds, 2>;

// The waits of the workflows. The defaults are the program's own: they keep the data service and the
// profile pages from being asked too fast. Tests shorten them; nothing else should.
struct Pacing {
    std::chrono::milliseconds afterVideo{50};
    std::chrono::milliseconds afterComment{1000};
    RetryPauses beforeRetry{std::chrono::milliseconds(1000), std::chrono::milliseconds(3000)};
    // A request that has had no data for this long is told as waiting.
    std::chrono::milliseconds longWait{10000};
};

}  // namespace korvex::engine
