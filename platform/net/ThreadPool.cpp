/*
 * Workers share one queue under one lock: Submit adds a task and wakes a worker, which takes the
 * oldest task and runs it outside the lock, so a task may itself call Submit. Shutdown sets the
 * stop flag under the same lock, drops what is queued, wakes the workers and joins each after its
 * current task.
 */
#include "platform/net/ThreadPool.h"

#include "platform/net/SwallowedExceptions.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace korvex::platform {

class ThreadPool::Impl {
public:
    explicit Impl(int threadCount) {
        const int count = std::max(1, threadCount);
        threads_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Run(); });
    }

    ~Impl() {
        // Swapped out so that the tasks' destructors run without the lock; one that calls Submit
        // would otherwise deadlock.
        std::deque<std::function<void()>> dropped;
        {
            const std::lock_guard guard(lock_);
            stopping_ = true;
            dropped.swap(tasks_);
        }
        wake_.notify_all();
        // Queued tasks are destroyed now, before the wait for the running ones.
        dropped.clear();
        // A running task is waited for however long it takes. The pool must not be destroyed from
        // one of its own tasks, as a thread cannot join itself.
        for (std::thread& thread : threads_) thread.join();
    }

    bool Submit(std::function<void()> task) {
        if (!task) return false;
        {
            const std::lock_guard guard(lock_);
            if (stopping_) return false;
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
        return true;
    }

    int ThreadCount() const { return static_cast<int>(threads_.size()); }
    std::uint64_t Swallowed() const { return swallowed_.Count(); }

private:
    void Run() {
        for (;;) {
            // Declared inside the loop so that whatever the task holds is released before the
            // worker waits again.
            std::function<void()> task;
            {
                std::unique_lock guard(lock_);
                wake_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
                if (stopping_) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // A task that throws must not end the thread, and with it the program.
            try {
                task();
            } catch (...) {
                swallowed_.Record();
            }
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    SwallowedExceptions swallowed_{"ThreadPool task"};
    std::vector<std::thread> threads_;
};

ThreadPool::ThreadPool(int threadCount) : impl_(std::make_unique<Impl>(threadCount)) {}

ThreadPool::~ThreadPool() = default;

bool ThreadPool::Submit(std::function<void()> task) { return impl_->Submit(std::move(task)); }

int ThreadPool::GetThreadCount() const { return impl_->ThreadCount(); }

std::uint64_t ThreadPool::SwallowedTaskExceptions() const { return impl_->Swallowed(); }

}  // namespace korvex::platform
