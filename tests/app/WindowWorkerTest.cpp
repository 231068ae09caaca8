/*
 * Checks three ways for a worker to run code on the window's thread: a control call that holds the
 * worker until it is done, a posted call, and a report. The test's own thread plays the window's
 * thread, so queued calls run only when the test pumps or processes events, and that decides
 * whether a stop or a context's end comes before their turn. Workers capture the test's locals by
 * reference and must be joined before those go.
 */
#include "PumpUntil.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"
#include "platform/qt/WindowThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

using korvex::test::PumpUntil;
using namespace korvex::platform;
using namespace std::chrono_literals;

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
    // Pumping has to come before the join: each control call holds the worker until this thread
    // runs it, so joining first would leave both waiting.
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
    // Starts as true, so that the false expected below can only come from RunOnWindowThread's
    // return value.
    std::atomic<bool> result{true};
    std::atomic<bool> waiting{false};
    // The window's thread does not process events here, so the call stays queued.
    WorkerHandle worker = StartWorker([&] {
        // Set just before the call, so the stop may arrive before the call is queued or while it
        // waits; the expectations are the same for both.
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
    // Gives a call still left in the queue its chance to run; without this, callApplied would stay
    // false whether or not the call was dropped.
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
    // Nothing waits for the worker to reach its pause, so a stop that comes first must cut the
    // pause short as well.
    EXPECT_TRUE(StopWorker(worker));
    JoinWorker(worker);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(StopWorker(worker));
}

TEST(WindowWorker, AStoppedWorkerMakesNoMoreControlCalls)
{
    std::atomic<int> calls{0};
    WorkerHandle worker = StartWorker([&] {
        // The false that RunOnWindowThread returns after the stop is the loop's only way out.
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
    // After the join the call for this context has been posted, and it must go with the context.
    // Resetting earlier could hand PostToWindowThread a dangling pointer.
    gone.reset();
    ASSERT_TRUE(PumpUntil([&] { return applied.size() >= 3; }));
    // One more round, so that a call that should have been dropped would still show up as a
    // negative number.
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, (std::vector<int>{0, 1, 2}));
}

// A worker's reports reach the window in order without the worker waiting for them; those whose
// turn comes after the worker was told to stop, or after their context has gone, are dropped.
TEST(WindowWorker, ReportsDoNotWaitAndAreDroppedAfterTheStopOrWithTheirContext)
{
    std::vector<int> applied;
    auto context = std::make_unique<QObject>();
    const QPointer<QObject> kept(context.get());
    auto gone = std::make_unique<QObject>();
    const QPointer<QObject> dropped(gone.get());
    std::atomic<bool> reported{false};
    WorkerHandle worker = StartWorker([&] {
        for (int i = 0; i < 3; ++i)
            ReportToWindowThread(kept, [&applied, i] { applied.push_back(i); });
        ReportToWindowThread(dropped, [&applied] { applied.push_back(-1); });
        ReportToWindowThread(kept, [&applied] { applied.push_back(3); });
        reported = true;
        while (!StopRequested())
            SleepUnlessStopped(std::chrono::milliseconds(50));
    });
    // The window's thread has processed nothing yet: the worker got through without it.
    while (!reported)
        std::this_thread::sleep_for(1ms);
    // All five reports are queued and none has run: the context goes before the turn of -1, while
    // the worker is not yet stopped, so 0 to 3 still arrive.
    gone.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, (std::vector<int>{0, 1, 2, 3}));

    std::atomic<bool> reportedAfter{false};
    WorkerHandle stopped = StartWorker([&] {
        ReportToWindowThread(kept, [&applied] { applied.push_back(4); });
        reportedAfter = true;
        while (!StopRequested())
            SleepUnlessStopped(std::chrono::milliseconds(50));
    });
    while (!reportedAfter)
        std::this_thread::sleep_for(1ms);
    // The stop comes while report 4 is still queued, since no events were processed after it was
    // made; applied therefore keeps its four entries.
    StopWorker(stopped);
    StopWorker(worker);
    JoinWorker(stopped);
    JoinWorker(worker);
    QCoreApplication::processEvents();
    EXPECT_EQ(applied.size(), 4u) << "a report waiting when its worker was stopped is dropped";
}
