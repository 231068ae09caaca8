/*
 * Checks the hand-over between a thread that waits for a reply and the one that delivers it. An
 * event is armed with a call id, signalled with that id, and waited on under a time limit and a
 * stop token. The pool cases follow events as they are leased, released and leased again, and the
 * table case matches replies by id to the event of the waiting call. None of the cases needs a
 * browser.
 */
#include "devtools/cdp/EventPool.h"
#include "devtools/cdp/PendingCalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace korvex::devtools;
using namespace std::chrono_literals;

TEST(WaitEvent, ASignalThatCameBeforeTheWaitIsKept)
{
    WaitEvent event;
    event.Arm(5);
    event.Signal(5);
    EXPECT_TRUE(event.Wait(0ms, {}));
    // Waiting does not use the signal up: a second wait with no time at all still succeeds.
    EXPECT_TRUE(event.Wait(0ms, {}));
}

TEST(WaitEvent, ASignalForAnEarlierCallIsIgnored)
{
    WaitEvent event;
    event.Arm(5);
    // Resetting and arming with 6 makes id 5 stale, so a late reply to an earlier call cannot wake
    // the next user of the event.
    event.Reset();
    event.Arm(6);
    event.Signal(5);
    EXPECT_FALSE(event.Wait(1ms, {}));
    event.Signal(6);
    EXPECT_TRUE(event.Wait(0ms, {}));
}

TEST(WaitEvent, AStopRequestEndsTheWaitAtOnce)
{
    WaitEvent event;
    event.Arm(1);
    std::stop_source stop;
    std::thread stopper([&] { stop.request_stop(); });
    // With a limit of an hour, only the stop request can end this wait in reasonable time. It may
    // come before or during the wait; both must give false.
    EXPECT_FALSE(event.Wait(std::chrono::hours(1), stop.get_token()));
    stopper.join();
}

TEST(WaitEvent, ASignalFromAnotherThreadWakesTheWaiterAndALimitEndsAWaitWithout)
{
    WaitEvent event;
    event.Arm(3);
    EXPECT_FALSE(event.Wait(5ms, {})) << "no signal: the limit ends the wait";
    std::thread signaller([&] { event.Signal(3); });
    EXPECT_TRUE(event.Wait(std::chrono::hours(1), {}));
    signaller.join();
}

TEST(WaitEvent, EveryWaiterOfOneEventWakes)
{
    WaitEvent event;
    event.Arm(9);
    std::vector<std::thread> waiters;
    std::atomic<int> woken{0};
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (event.Wait(std::chrono::hours(1), {}))
                ++woken;
        });
    // Some threads may not have reached their wait yet. One signal must serve all four, those
    // already waiting and those still to come.
    event.Signal(9);
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 4);
}

TEST(EventPool, HandsOutItsRecordsThenEventsOutsideThePool)
{
    EventPool pool;
    std::vector<EventPool::Lease> leases;
    std::set<int> records;
    for (std::size_t i = 0; i < EventPool::kRecords; ++i) {
        leases.push_back(pool.Acquire());
        ASSERT_TRUE(leases.back().event);
        records.insert(leases.back().record);
    }
    EXPECT_EQ(records.size(), EventPool::kRecords);
    EventPool::Lease extra = pool.Acquire();
    ASSERT_TRUE(extra.event);
    EXPECT_EQ(extra.record, -1);
    pool.Release(extra);
    EXPECT_FALSE(extra.event);

    // Every other record is still leased, so the one released here is the only one the next lease
    // can get, and the address must match.
    WaitEvent* reused = leases[3].event.get();
    leases[3].event->Arm(9);
    leases[3].event->Signal(9);
    pool.Release(leases[3]);
    EventPool::Lease again = pool.Acquire();
    EXPECT_EQ(again.event.get(), reused);
    EXPECT_FALSE(again.event->Wait(0ms, {})) << "a released event comes back reset";
}

TEST(EventPool, ClosedPoolKeepsBusyEventsValidAndHandsOutNoRecord)
{
    EventPool pool(2);
    EventPool::Lease busy = pool.Acquire();
    busy.event->Arm(3);
    pool.CloseAll();
    // The lease outlives the closing of the pool, so a signal sent afterwards must still reach its
    // event.
    busy.event->Signal(3);
    EXPECT_TRUE(busy.event->Wait(0ms, {}));
    pool.Release(busy);
    EventPool::Lease after = pool.Acquire();
    EXPECT_EQ(after.record, -1);
    pool.Release(after);
}

TEST(PendingCallTable, AReplyReachesOnlyTheCallWithItsId)
{
    PendingCallTable table;
    auto event = std::make_shared<WaitEvent>();
    table.Add(7, event);
    table.Add(8, std::make_shared<WaitEvent>());
    EXPECT_FALSE(table.StoreReply(99, "nobody"));
    // Storing a reply returns the event to signal, and nothing for an unknown id or an answered
    // one. The entry stays until it is taken, so two calls are still listed below.
    EXPECT_EQ(table.StoreReply(7, "first"), event);
    EXPECT_FALSE(table.StoreReply(7, "second")) << "a second reply for one id is discarded";
    ASSERT_EQ(table.Waiting().size(), 2u);
    EXPECT_EQ(table.Take(7), std::optional<std::string>("first"));
    EXPECT_EQ(table.Take(7), std::nullopt);
    // Taking call 8 gives no reply but still removes its entry, which is why the table ends up
    // empty.
    EXPECT_EQ(table.Take(8), std::nullopt);
    EXPECT_EQ(table.Size(), 0u);
}
