#pragma once

#include <chrono>
#include <thread>

namespace korvex::devtools::testing {

// Polls until `ready` holds; false when it still does not after `limit` (a generous bound, never
// a measure of speed).
template <typename Predicate>
bool WaitUntil(Predicate ready, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace korvex::devtools::testing
