/*
 * Runs timed tasks one after another on a single thread, from a map sorted by due time. At inserts
 * under the lock and wakes Run, which sleeps until the earliest task is due and calls it with the
 * lock released.
 */
#include "devtools/cdp/Deadlines.h"

#include "platform/core/Log.h"

#include <exception>
#include <string>

namespace korvex::devtools {

Deadlines::Deadlines() : thread_([this](const std::stop_token& stop) { Run(stop); }) {}

Deadlines::~Deadlines()
{
    // Both waits in Run take the stop token, so this ends them at once; a task already running is
    // finished before join returns.
    thread_.request_stop();
    thread_.join();
}

void Deadlines::At(Clock::time_point when, std::function<void()> task)
{
    {
        std::lock_guard guard(lock_);
        tasks_.emplace(when, std::move(task));
        ++added_;
    }
    wake_.notify_one();
}

void Deadlines::Run(const std::stop_token& stop)
{
    std::unique_lock lock(lock_);
    while (!stop.stop_requested()) {
        if (tasks_.empty() || tasks_.begin()->first > Clock::now()) {
            // Woken early by a task added meanwhile, which may be due sooner.
            const std::uint64_t seen = added_;
            // Counting additions lets a spurious wake-up go back to sleep, while any new task
            // makes the loop look at the earliest due time again.
            const auto changed = [&] { return added_ != seen; };
            if (tasks_.empty())
                wake_.wait(lock, stop, changed);
            else
                wake_.wait_until(lock, stop, tasks_.begin()->first, changed);
            continue;
        }
        // Moved out and erased before unlocking, since At may change the map while the task runs.
        std::function<void()> task = std::move(tasks_.begin()->second);
        tasks_.erase(tasks_.begin());
        lock.unlock();
        // An exception leaving the thread's function would terminate the process.
        try {
            task();
        } catch (const std::exception& error) {
            platform::LogWarning("cdp", std::string("a timed task failed: ") + error.what());
        } catch (...) {
            platform::LogWarning("cdp", "a timed task failed");
        }
        lock.lock();
    }
}

}  // namespace korvex::devtools
