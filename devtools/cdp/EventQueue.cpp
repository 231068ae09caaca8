/*
 * Serialises tasks over a shared thread pool. Post appends under the lock, and only the call that
 * finds no drain active submits one; Drain then takes tasks from the front until none are left.
 * Tasks run outside the lock, so a task may itself post to the same queue.
 */
#include "devtools/cdp/EventQueue.h"

#include "platform/core/Log.h"

#include <exception>
#include <string>

namespace korvex::devtools {

namespace {

std::atomic<std::uint64_t> failedTasks{0};

void RunCounted(const std::function<void()>& task)
{
    try {
        task();
    } catch (const std::exception& error) {
        ++failedTasks;
        platform::LogWarning("cdp", std::string("event handler failed: ") + error.what());
    } catch (...) {
        ++failedTasks;
        platform::LogWarning("cdp", "event handler failed with an unknown exception");
    }
}

}  // namespace

EventQueue::EventQueue(platform::ThreadPool& pool) : pool_(pool) {}

bool EventQueue::Post(std::function<void()> task)
{
    {
        std::lock_guard guard(lock_);
        tasks_.push_back(std::move(task));
        if (draining_)
            return true;
        draining_ = true;
    }
    if (pool_.Submit([self = shared_from_this()] { self->Drain(); }))
        return true;
    std::lock_guard guard(lock_);
    tasks_.clear();
    draining_ = false;
    return false;
}

void EventQueue::Drain()
{
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard guard(lock_);
            if (tasks_.empty()) {
                // Cleared under the lock that saw the empty queue: a concurrent Post either adds
                // its task before this check or finds the flag false and submits a new drain.
                draining_ = false;
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        RunCounted(task);
    }
}

std::uint64_t EventQueue::FailedTaskCount()
{
    return failedTasks.load();
}

}  // namespace korvex::devtools
