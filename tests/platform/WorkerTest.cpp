/*
 * Runs small jobs on worker threads and checks stopping, joining and pausing, and then the same
 * stop signal on a plain thread. Several jobs pause for a minute or an hour, so those tests end
 * soon only if a stop wakes the pause. A stopped job still runs on to its last statement, which is
 * how the tests see that the pause returned.
 */
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace korvex::platform;
using namespace std::chrono_literals;

TEST(Worker, StopEndsAWorkerWaitingInPause)
{
    std::atomic<bool> reachedEnd{false};
    std::atomic<bool> sawStop{false};
    WorkerHandle worker = StartWorker([&] {
        Pause(60'000);
        sawStop = StopRequested();
        reachedEnd = true;
    });
    ASSERT_TRUE(worker);
    EXPECT_TRUE(IsWorkerRunning(worker));
    EXPECT_TRUE(StopWorker(worker));
    JoinWorker(worker);
    EXPECT_TRUE(reachedEnd);
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(IsWorkerRunning(worker));
}

// Both a worker that has ended and a null handle make StopWorker return false, and the job is not
// run again.
TEST(Worker, StopOnAFinishedWorkerChangesNothing)
{
    std::atomic<int> runs{0};
    WorkerHandle worker = StartWorker([&] { ++runs; });
    JoinWorker(worker);
    EXPECT_FALSE(StopWorker(worker));
    EXPECT_FALSE(StopWorker(nullptr));
    EXPECT_EQ(runs, 1);
}

TEST(Worker, PauseWaitsItsTimeInEveryUnitOutsideWorkers)
{
    EXPECT_FALSE(StopRequested());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Pause(30));
    EXPECT_TRUE(Pause(0, 1));
    // A zero or negative amount returns true like a completed wait; the 30 ms checked below come
    // from the first pause.
    EXPECT_TRUE(Pause(-5, 2));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(Worker, PausesAreTalliedPerThreadAsAskedForEvenWhenCutShort)
{
    const std::int64_t ownBefore = PausedOnThisThreadMs();
    // A plain integer is enough: the worker writes it before it ends and the test reads it after
    // the join. The -1 would show that the job never got there.
    std::int64_t tally = -1;
    std::atomic<bool> pausing{false};
    const WorkerHandle worker = StartWorker([&] {
        Pause(20);
        Pause(-5);
        pausing = true;
        Pause(1, 3);
        tally = PausedOnThisThreadMs();
    });
    // Once the flag is set the 20 ms pause is complete, so the stop can shorten nothing but the
    // hour that follows.
    while (!pausing)
        std::this_thread::sleep_for(1ms);
    StopWorker(worker);
    JoinWorker(worker);
    // The negative pause adds nothing, and the hour counts in full although it was cut short.
    EXPECT_EQ(tally, 20 + 3'600'000);
    EXPECT_EQ(PausedOnThisThreadMs(), ownBefore) << "another thread's pauses are not this one's";
}

TEST(Worker, StopAllWorkersEndsEveryLiveWorker)
{
    std::atomic<int> ended{0};
    for (int i = 0; i < 4; ++i)
        StartWorker([&] {
            Pause(1, 3);
            ++ended;
        });
    // No handle was kept, so this call itself has to wait for the jobs; otherwise the count below
    // could still be under 4.
    StopAllWorkers();
    EXPECT_EQ(ended, 4);
}

TEST(Worker, ScopedStopTokenMakesAThreadStoppable)
{
    std::stop_source source;
    {
        ScopedStopToken scope(source.get_token());
        source.request_stop();
        EXPECT_TRUE(StopRequested());
        EXPECT_FALSE(SleepUnlessStopped(10s));
    }
    // The source is still stopped here; leaving the scope is what detaches this thread from it.
    EXPECT_FALSE(StopRequested());
}
