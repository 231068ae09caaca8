#include "PumpUntil.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"
#include "platform/qt/WindowThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stop_token>
#include <vector>

using korvex::test::PumpUntil;
using namespace korvex::platform;
using namespace std::chrono_literals;

TEST(WindowPause, KeepsWindowEventsFlowingAndWaitsItsTime)
{
    ASSERT_TRUE(IsWindowThread());
    bool timerFired = false;
    QTimer::singleShot(5, [&] { timerFired = true; });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Pause(50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    EXPECT_TRUE(timerFired);
}

TEST(WindowPause, RunsAWorkersControlCallsWhileWaiting)
{
    std::vector<int> applied;
    WorkerHandle worker = StartWorker([&] {
        for (int i = 0; i < 3; ++i)
            RunOnWindowThread([&, i] { applied.push_back(i); });
    });
    // The window's thread is inside a pause the whole time; the calls still get through, in order.
    while (IsWorkerRunning(worker))
        Pause(5);
    JoinWorker(worker);
    EXPECT_EQ(applied, (std::vector<int>{0, 1, 2}));
}

TEST(WindowWorker, ControlCallsRunOnTheWindowsThreadInOrder)
{
    std::vector<int> applied;
    std::atomic<bool> allOnWindowThread{true};
    QThread* windowThread = QThread::currentThread();
    WorkerHandle worker = StartWorker([&] {
        for (int i = 0; i < 50; ++i)
            RunOnWindowThread([&, i] {
                allOnWindowThread = allOnWindowThread && QThread::currentThread() == windowThread;
                applied.push_back(i);
            });
    });
    ASSERT_TRUE(PumpUntil([&] { return !IsWorkerRunning(worker); }));
    JoinWorker(worker);
    ASSERT_EQ(applied.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(applied[i], i);
    EXPECT_TRUE(allOnWindowThread);
}

TEST(WindowWorker, StopEndsAWorkerWaitingOnAControlCallAndDropsTheCall)
{
    std::atomic<bool> callApplied{false};
    std::atomic<bool> callReturned{false};
    std::atomic<bool> result{true};
    std::atomic<bool> waiting{false};
    // The window's thread does not process events here, so the call stays queued.
    WorkerHandle worker = StartWorker([&] {
        waiting = true;
        result = RunOnWindowThread([&] { callApplied = true; });
        callReturned = true;
    });
    while (!waiting)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(StopWorker(worker));
    JoinWorker(worker);
    EXPECT_TRUE(callReturned);
    EXPECT_FALSE(result);
    QCoreApplication::processEvents();
    EXPECT_FALSE(callApplied);
}

TEST(WindowWorker, StopEndsAWorkerWaitingInALongPause)
{
    std::atomic<bool> ended{false};
    WorkerHandle worker = StartWorker([&] {
        Pause(1, 3);
        ended = true;
    });
    EXPECT_TRUE(StopWorker(worker));
    JoinWorker(worker);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(StopWorker(worker));
}

TEST(WindowWorker, AStoppedWorkerMakesNoMoreControlCalls)
{
    std::atomic<int> calls{0};
    WorkerHandle worker = StartWorker([&] {
        while (RunOnWindowThread([&] { ++calls; }))
            Pause(1);
    });
    ASSERT_TRUE(PumpUntil([&] { return calls.load() >= 3; }));
    StopWorker(worker);
    ASSERT_TRUE(PumpUntil([&] { return !IsWorkerRunning(worker); }));
    JoinWorker(worker);
    const int after = calls;
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, after);
}

// On the window's thread the stop is the window closing: a long pause ends there and then.
TEST(WindowPause, EndsWhenTheWindowsThreadIsToldToStop)
{
    std::stop_source closing;
    ScopedStopToken scope(closing.get_token());
    QTimer::singleShot(20, [&] { closing.request_stop(); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Pause(10, 2));
    EXPECT_TRUE(closing.stop_requested());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(5));
}

TEST(WindowWorker, PostedCallsRunInOrderEvenAfterTheStopAndNeverOnAGoneContext)
{
    std::vector<int> applied;
    auto context = std::make_unique<QObject>();
    QObject* kept = context.get();
    auto gone = std::make_unique<QObject>();
    QObject* dropped = gone.get();
    WorkerHandle worker = StartWorker([&] {
        RunOnWindowThread([&] { applied.push_back(0); });
        while (!StopRequested())
            SleepUnlessStopped(std::chrono::milliseconds(50));
        // Told to stop: control calls are dropped, posted ones still go.
        RunOnWindowThread([&] { applied.push_back(-1); });
        PostToWindowThread(kept, [&] { applied.push_back(1); });
        PostToWindowThread(dropped, [&] { applied.push_back(-2); });
        PostToWindowThread(kept, [&] { applied.push_back(2); });
    });
    ASSERT_TRUE(PumpUntil([&] { return !applied.empty(); }));
    StopWorker(worker);
    JoinWorker(worker);
    gone.reset();
    ASSERT_TRUE(PumpUntil([&] { return applied.size() >= 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, (std::vector<int>{0, 1, 2}));
}
