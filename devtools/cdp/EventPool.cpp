/*
 * Lets one thread sleep until another signals its call id, and recycles the events used for that.
 * A caller acquires a lease, arms its event, waits, then releases it. Arming clears the flag, so
 * it has to happen before the signal can arrive.
 */
#include "devtools/cdp/EventPool.h"

#include <new>

namespace korvex::devtools {

void WaitEvent::Arm(std::int64_t callId)
{
    std::lock_guard lock(mutex_);
    armedFor_ = callId;
    signalled_ = false;
}

void WaitEvent::Signal(std::int64_t callId)
{
    {
        std::lock_guard lock(mutex_);
        if (armedFor_ != callId)
            return;
        signalled_ = true;
    }
    wake_.notify_all();
}

bool WaitEvent::Wait(std::chrono::milliseconds limit, const std::stop_token& stop)
{
    std::unique_lock lock(mutex_);
    // The flag is the predicate: a signal sent before the wait began returns true at once, and
    // spurious wake-ups are ignored.
    return wake_.wait_for(lock, stop, limit, [this] { return signalled_; });
}

void WaitEvent::Reset()
{
    std::lock_guard lock(mutex_);
    armedFor_ = 0;
    signalled_ = false;
}

EventPool::EventPool(std::size_t records) : records_(records) {}

EventPool::Lease EventPool::Acquire()
{
    for (std::size_t i = 0; i < records_.size(); ++i) {
        Record& record = records_[i];
        int expected = 0;
        if (!record.busy.compare_exchange_strong(expected, 1))
            continue;
        if (!record.event) {
            try {
                record.event = std::make_shared<WaitEvent>();
            } catch (const std::bad_alloc&) {
                record.busy.fetch_sub(1);
                continue;
            }
        }
        return Lease{record.event, static_cast<int>(i)};
    }
    try {
        return Lease{std::make_shared<WaitEvent>(), -1};
    } catch (const std::bad_alloc&) {
        return Lease{};
    }
}

void EventPool::Release(Lease& lease)
{
    if (!lease.event)
        return;
    // Must precede the decrement, after which another thread may already have claimed and armed
    // this event.
    lease.event->Reset();
    if (lease.record >= 0)
        records_[static_cast<std::size_t>(lease.record)].busy.fetch_sub(1);
    lease = Lease{};
}

void EventPool::CloseAll()
{
    // A held record goes from 1 to 2 here and back to 1 on release, so Acquire cannot claim it
    // again.
    for (Record& record : records_) {
        // A record that was free is now owned here alone and can drop its event; a busy one keeps
        // it for the call that holds it.
        if (record.busy.fetch_add(1) == 0)
            record.event.reset();
    }
}

}  // namespace korvex::devtools
