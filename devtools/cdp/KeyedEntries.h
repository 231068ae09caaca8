#pragma once

#include "devtools/cdp/CdpConnection.h"

#include <mutex>
#include <vector>

namespace korvex::devtools {

// The lists of the cdp layer hold entries of many connections, each entry with its connectionKey.

// A copy of the connection's entries, taken under `lock`, so that callers use them without it.
template <typename Entry>
std::vector<Entry> EntriesOf(std::mutex& lock, const std::vector<Entry>& entries, ConnectionKey connectionKey)
{
    std::vector<Entry> found;
    std::lock_guard guard(lock);
    for (const Entry& entry : entries)
        if (entry.connectionKey == connectionKey)
            found.push_back(entry);
    return found;
}

// Removes the connection's entries; the caller holds the list's lock.
template <typename Entry>
void EraseEntriesOf(std::vector<Entry>& entries, ConnectionKey connectionKey)
{
    std::erase_if(entries, [connectionKey](const Entry& entry) { return entry.connectionKey == connectionKey; });
}

}  // namespace korvex::devtools
