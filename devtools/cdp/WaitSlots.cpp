/*
 * Lends a fixed number of slots to connections, searching them in index order under one mutex. Key
 * 0 marks a free slot, so only positive keys are accepted. The state is shared, so a caller's copy
 * outlives the freeing of its slot.
 */
#include "devtools/cdp/WaitSlots.h"

#include <new>

namespace korvex::devtools {

WaitSlotTable::WaitSlotTable(std::size_t count) : slots_(count) {}

std::shared_ptr<SlotState> WaitSlotTable::Claim(std::int64_t connectionKey)
{
    if (connectionKey <= 0)
        return nullptr;
    std::shared_ptr<SlotState> state;
    try {
        // The state is built before the lock is taken, which keeps the allocation out of it;
        // running out of memory looks to the caller like a full table.
        state = std::make_shared<SlotState>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::lock_guard lock(lock_);
    for (WaitSlot& slot : slots_) {
        if (slot.connectionKey == 0) {
            slot.connectionKey = connectionKey;
            slot.state = state;
            return state;
        }
    }
    return nullptr;
}

std::shared_ptr<SlotState> WaitSlotTable::Find(std::int64_t connectionKey) const
{
    if (connectionKey <= 0)
        return nullptr;
    std::lock_guard lock(lock_);
    for (const WaitSlot& slot : slots_)
        if (slot.connectionKey == connectionKey)
            return slot.state;
    return nullptr;
}

std::shared_ptr<SlotState> WaitSlotTable::Free(std::int64_t connectionKey)
{
    if (connectionKey <= 0)
        return nullptr;
    std::lock_guard lock(lock_);
    for (WaitSlot& slot : slots_) {
        if (slot.connectionKey == connectionKey) {
            slot.connectionKey = 0;
            // The move leaves the slot without a state, ready for the next Claim.
            return std::move(slot.state);
        }
    }
    return nullptr;
}

}  // namespace korvex::devtools
