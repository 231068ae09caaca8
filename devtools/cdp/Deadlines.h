#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace korvex::devtools {

// Runs short tasks when their time comes, on a thread of its own (the time limits of held
// requests). A task must not wait: it only sends. Tasks not yet due when the object ends are
// dropped without running.
class Deadlines {
public:
    using Clock = std::chrono::steady_clock;

    Deadlines();
    ~Deadlines();
    Deadlines(const Deadlines&) = delete;
    Deadlines& operator=(const Deadlines&) = delete;

    void At(Clock::time_point when, std::function<void()> task);

private:
    void Run(const std::stop_token& stop);

    std::mutex lock_;
    std::condition_variable_any wake_;
    std::multimap<Clock::time_point, std::function<void()>> tasks_;
    std::uint64_t added_ = 0;
    std::jthread thread_;  // last: starts once everything it uses exists
};

}  // namespace korvex::devtools
