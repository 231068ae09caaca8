#pragma once

#include "platform/net/ThreadPool.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace korvex::devtools {

// Runs the tasks posted to it one at a time, in the order they were posted, on threads of a
// shared pool. Different queues run in parallel; a queue holds at most one pool thread at a time,
// and only while it has work. Held by shared pointer: a running drain keeps its queue alive.
class EventQueue : public std::enable_shared_from_this<EventQueue> {
public:
    explicit EventQueue(platform::ThreadPool& pool);

    // False when the pool takes no more work (the task is dropped).
    bool Post(std::function<void()> task);

    // Tasks that threw; each is logged and the queue goes on with the next.
    static std::uint64_t FailedTaskCount();

private:
    void Drain();

    platform::ThreadPool& pool_;
    std::mutex lock_;
    std::deque<std::function<void()>> tasks_;
    bool draining_ = false;
};

}  // namespace korvex::devtools
