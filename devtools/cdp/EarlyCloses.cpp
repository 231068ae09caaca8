/*
 * Holds close causes by connection id until they are taken, in arrival order under one lock.
 */
#include "devtools/cdp/EarlyCloses.h"

#include <algorithm>

namespace korvex::devtools {

void EarlyCloses::Remember(ConnectionId connectionId, CdpError cause)
{
    std::lock_guard guard(lock_);
    closes_.emplace_back(connectionId, std::move(cause));
    // Each call adds one entry, so dropping one is enough: the 65th cause pushes out the oldest.
    if (closes_.size() > kKept)
        closes_.pop_front();
}

std::optional<CdpError> EarlyCloses::Take(ConnectionId connectionId)
{
    std::lock_guard guard(lock_);
    auto found = std::find_if(closes_.begin(), closes_.end(), [&](const auto& close) { return close.first == connectionId; });
    if (found == closes_.end())
        return std::nullopt;
    // Moved out before the erase; taking hands each remembered cause out once.
    CdpError cause = std::move(found->second);
    closes_.erase(found);
    return cause;
}

}  // namespace korvex::devtools
