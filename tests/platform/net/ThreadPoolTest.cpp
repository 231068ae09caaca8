/*
 * Exercises a fixed-size thread pool through its public calls: submission, parallel running,
 * shutdown and the counting of exceptions. Tasks report back through locals captured by reference,
 * which a mutex, an atomic or a promise keeps in order between threads. Waits on conditions and on
 * the future are bounded by 30 seconds, so a task that does not report fails the test there. Two
 * tests put the pool in an inner scope, since they check what holds once its destructor has
 * returned.
 */
#include "platform/net/ThreadPool.h"

#include <gtest/gtest.h>

#include <memory>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvex::platform {
namespace {

TEST(ThreadPool, RunsEveryTaskOnceFromManySubmitters) {
    std::mutex lock;
    std::condition_variable done;
    // Slot i counts the runs of task i, so a lost task shows as 0 and a doubled one as 2.
    std::vector<int> runs(400, 0);
    int finished = 0;
    ThreadPool pool(4);
    std::vector<std::thread> submitters;
    for (int s = 0; s < 4; ++s) {
        submitters.emplace_back([&, s] {
            for (int i = s * 100; i < (s + 1) * 100; ++i) {
                EXPECT_TRUE(pool.Submit([&, i] {
                    const std::lock_guard guard(lock);
                    ++runs[static_cast<std::size_t>(i)];
                    ++finished;
                    done.notify_all();
                }));
            }
        });
    }
    for (std::thread& submitter : submitters) submitter.join();
    std::unique_lock guard(lock);
    ASSERT_TRUE(done.wait_for(guard, std::chrono::seconds(30), [&] { return finished == 400; }));
    for (const int count : runs) EXPECT_EQ(count, 1);
}

TEST(ThreadPool, RunsAsManyTasksAtOnceAsItHasThreads) {
    constexpr int kThreads = 5;
    std::mutex lock;
    std::condition_variable arrived;
    int running = 0;
    std::atomic<int> sawAll{0};
    {
        ThreadPool pool(kThreads);
        EXPECT_EQ(pool.GetThreadCount(), kThreads);
        // Each task waits until all of them run: only possible when every thread takes one.
        for (int i = 0; i < kThreads; ++i) {
            pool.Submit([&] {
                std::unique_lock guard(lock);
                ++running;
                arrived.notify_all();
                if (arrived.wait_for(guard, std::chrono::seconds(30), [&] { return running == kThreads; })) ++sawAll;
            });
        }
        // Declared after the pool, so it unlocks before the pool's destructor waits for the tasks;
        // they need the mutex to return from their own waits.
        std::unique_lock guard(lock);
        ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(30), [&] { return running == kThreads; }));
    }
    // The pool's destruction has waited for the running tasks.
    EXPECT_EQ(sawAll.load(), kThreads);
}

// Tells when the task that owns it is destroyed.
struct DropSignal {
    std::mutex& lock;
    std::condition_variable& changed;
    bool& dropped;
    // Takes the mutex itself, so the last owner must not let go while holding it.
    ~DropSignal() {
        const std::lock_guard guard(lock);
        dropped = true;
        changed.notify_all();
    }
};

TEST(ThreadPool, RefusesEmptyTasksAndDropsQueuedOnesAtShutdown) {
    std::mutex lock;
    std::condition_variable changed;
    bool dropped = false;
    bool sawDrop = false;
    std::atomic<bool> queuedRan{false};
    std::atomic<bool> started{false};
    {
        ThreadPool pool(1);
        EXPECT_FALSE(pool.Submit(nullptr));
        // The only thread stays in this task until the shutdown has dropped the queued one.
        pool.Submit([&] {
            started = true;
            std::unique_lock guard(lock);
            // Waiting releases the mutex, which lets ~DropSignal set the flag. A pool that joined
            // its thread before dropping the queue would leave this to time out with false.
            sawDrop = changed.wait_for(guard, std::chrono::seconds(30), [&] { return dropped; });
        });
        std::shared_ptr<DropSignal> signal(new DropSignal{lock, changed, dropped});
        EXPECT_TRUE(pool.Submit([signal, &queuedRan] { queuedRan = true; }));
        // Leaves the queued task as the only owner, so the flag turns true just when the pool
        // destroys that task.
        signal.reset();
        while (!started) std::this_thread::yield();
    }
    EXPECT_TRUE(sawDrop);
    EXPECT_FALSE(queuedRan);
}

TEST(ThreadPool, CountsTasksThatThrowAndRunsTheNextOnes) {
    ThreadPool pool(1);
    EXPECT_EQ(pool.SwallowedTaskExceptions(), 0u);
    // One thread takes the tasks in order, so the last one runs after both throws.
    pool.Submit([] { throw std::runtime_error("task failed"); });
    // An int is no std::exception, so a handler for that type alone would miss it.
    pool.Submit([] { throw 7; });
    std::promise<void> ran;
    pool.Submit([&ran] { ran.set_value(); });
    auto future = ran.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(pool.SwallowedTaskExceptions(), 2u);
}

}  // namespace
}  // namespace korvex::platform
