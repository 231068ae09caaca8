#include "devtools/cdp/EventPool.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <new>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvex::devtools {

namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t)
              && std::atomic<std::uint32_t>::is_always_lock_free);

// A year stands for "no limit" and keeps the deadline arithmetic far from overflow.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24 * 365);

std::uint32_t* FutexWord(std::atomic<std::uint32_t>& word)
{
    return reinterpret_cast<std::uint32_t*>(&word);
}

// Sleeps while the word still holds `seen`, at most `limit`; any return is checked by the caller.
void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t seen, std::chrono::nanoseconds limit)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
    timespec timeout{};
    timeout.tv_sec = static_cast<time_t>(seconds.count());
    timeout.tv_nsec = static_cast<long>((limit - seconds).count());
    syscall(SYS_futex, FutexWord(word), FUTEX_WAIT_PRIVATE, seen, &timeout, nullptr, 0);
}

std::uint64_t ArmedState(std::int64_t callId)
{
    return static_cast<std::uint64_t>(callId) << 1;
}

}  // namespace

void WaitEvent::Arm(std::int64_t callId)
{
    state_.store(ArmedState(callId));
}

void WaitEvent::Signal(std::int64_t callId)
{
    std::uint64_t expected = ArmedState(callId);
    if (state_.compare_exchange_strong(expected, expected | 1u))
        WakeWaiters();
}

void WaitEvent::WakeWaiters()
{
    wakeCount_.fetch_add(1);
    syscall(SYS_futex, FutexWord(wakeCount_), FUTEX_WAKE_PRIVATE, std::numeric_limits<int>::max(), nullptr, nullptr, 0);
}

bool WaitEvent::Wait(std::chrono::milliseconds limit, const std::stop_token& stop)
{
    const auto deadline = std::chrono::steady_clock::now() + std::clamp(limit, std::chrono::milliseconds(0), kLongestWait);
    std::stop_callback wakeOnStop(stop, [this] { WakeWaiters(); });
    for (;;) {
        // The count is read before the state: a signal after the state check changes the count,
        // and the futex then does not sleep.
        const std::uint32_t seen = wakeCount_.load();
        if ((state_.load() & 1u) != 0)
            return true;
        if (stop.stop_requested())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        FutexWait(wakeCount_, seen, deadline - now);
    }
}

void WaitEvent::Reset()
{
    state_.store(0);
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
    lease.event->Reset();
    if (lease.record >= 0)
        records_[static_cast<std::size_t>(lease.record)].busy.fetch_sub(1);
    lease = Lease{};
}

void EventPool::CloseAll()
{
    for (Record& record : records_) {
        // A record that was free is now owned here alone and can drop its event; a busy one keeps
        // it for the call that holds it.
        if (record.busy.fetch_add(1) == 0)
            record.event.reset();
    }
}

}  // namespace korvex::devtools
