#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace korvex::devtools {

// The wake-up of one waiting call. It is armed for one call id at a time, so that a late signal
// meant for an earlier user of the same event can never wake the next one.
class WaitEvent {
public:
    void Arm(std::int64_t callId);
    // Wakes the waiter when the event is armed for callId; stays signalled until Reset.
    void Signal(std::int64_t callId);
    // True when signalled; false when `limit` passed or `stop` was requested first.
    bool Wait(std::chrono::milliseconds limit, const std::stop_token& stop);
    void Reset();

private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::int64_t armedFor_ = 0;
    bool signalled_ = false;
};

// A fixed number of reusable wait events for the calls on one connection. A busy counter per
// record is claimed by compare-and-swap; when every record is busy an event outside the pool is
// handed out and simply dropped when released.
class EventPool {
public:
    static constexpr std::size_t kRecords = 30;

    struct Lease {
        std::shared_ptr<WaitEvent> event;
        int record = -1;
    };

    explicit EventPool(std::size_t records = kRecords);

    // No event (an empty lease) only when even an event outside the pool cannot be made.
    Lease Acquire();
    void Release(Lease& lease);
    // Makes every record unusable; events still held by calls stay valid until released.
    void CloseAll();

private:
    struct Record {
        std::atomic<int> busy{0};
        std::shared_ptr<WaitEvent> event;
    };

    std::vector<Record> records_;
};

}  // namespace korvex::devtools
