#pragma once

#include <chrono>
#include <string>

namespace korvex::engine {

// A page that takes longer than usual: tried again after a failed try, or waiting long for data.
struct PageWait {
    int attempt = 1;   // the try under way (or about to be made), 1-based
    int attempts = 1;  // tries in all
    std::string retryReason;  // why the try before failed, for the user; empty on the first try
    // How long the try under way has waited for data; zero until it has waited long.
    std::chrono::milliseconds silent{0};
};

}  // namespace korvex::engine
