#pragma once

#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/Connection.h"

#include <mutex>
#include <optional>

namespace korvex::devtools {

// One registration per connection of one kind of handler: a family of operations keeps its
// handlers in its own slot type and needs no change anywhere else. `Tag` tells slots of the same
// entry type apart. Copies are handed out, so handlers are called outside the slot's lock.
template <typename Entry, typename Tag = Entry>
struct HandlerSlot {
    std::mutex lock;
    std::optional<Entry> entry;
};

// Registers (or with nullopt removes) the connection's entry; nothing when the key has no connection.
template <typename Entry, typename Tag = Entry>
void SetHandlerEntry(ConnectionKey connectionKey, std::optional<Entry> entry)
{
    if (std::shared_ptr<Connection> connection = ConnectionOf(connectionKey)) {
        auto& slot = connection->State<HandlerSlot<Entry, Tag>>();
        std::lock_guard guard(slot.lock);
        slot.entry = std::move(entry);
    }
}

template <typename Entry, typename Tag = Entry>
std::optional<Entry> FindHandlerEntry(Connection& connection)
{
    auto& slot = connection.State<HandlerSlot<Entry, Tag>>();
    std::lock_guard guard(slot.lock);
    return slot.entry;
}

template <typename Entry, typename Tag = Entry>
std::optional<Entry> FindHandlerEntry(ConnectionKey connectionKey)
{
    std::shared_ptr<Connection> connection = ConnectionOf(connectionKey);
    return connection ? FindHandlerEntry<Entry, Tag>(*connection) : std::nullopt;
}

}  // namespace korvex::devtools
