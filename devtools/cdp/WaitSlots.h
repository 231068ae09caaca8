#pragma once

#include "devtools/cdp/EventPool.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvex::devtools {

// What a claimed wait slot holds for its connection. Callers keep it alive while they use it, so
// freeing the slot never pulls it from under a waiting call or a message being received.
struct SlotState {
    EventPool events{EventPool::kRecords};
    // The pieces of the message being received; touched only by the connection's handlers,
    // which never run at the same time.
    std::string receiveBuffer;
    std::atomic<bool> released{false};
};

// The fixed table of wait slots, one per open connection, under the slot lock.
class WaitSlotTable {
public:
    explicit WaitSlotTable(std::size_t count);

    // Claims the free slot with the lowest index for the key; none when all are taken.
    std::shared_ptr<SlotState> Claim(std::int64_t connectionKey);
    std::shared_ptr<SlotState> Find(std::int64_t connectionKey) const;
    // Frees the key's slot and returns what it held (none when the key owns no slot).
    std::shared_ptr<SlotState> Free(std::int64_t connectionKey);

private:
    struct WaitSlot {
        std::int64_t connectionKey = 0;
        std::shared_ptr<SlotState> state;
    };

    mutable std::mutex lock_;
    std::vector<WaitSlot> slots_;
};

}  // namespace korvex::devtools
