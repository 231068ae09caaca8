#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace korvex::platform {

// A fixed set of threads that run submitted tasks, each once, from an unbounded queue.
class ThreadPool {
public:
    // Starts `threadCount` threads (at least 1).
    explicit ThreadPool(int threadCount);
    // Stops taking tasks, waits for the running ones and joins the threads. Tasks still queued are
    // destroyed without running.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues `task`; false (and the task is destroyed) when the pool is shutting down or the task
    // is empty. Never blocks for long.
    bool Submit(std::function<void()> task);

    int GetThreadCount() const;

    // Tasks that threw: each is counted and logged as a warning, and its thread goes on with the
    // next task.
    std::uint64_t SwallowedTaskExceptions() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvex::platform
