#include "devtools/cdp/ConnectionRegistry.h"

#include <algorithm>

namespace korvex::devtools {

void ConnectionRegistry::Add(RegistryEntry entry)
{
    std::lock_guard lock(lock_);
    entries_.push_back(std::move(entry));
}

std::optional<RegistryEntry> ConnectionRegistry::FindByPath(const std::string& path) const
{
    std::lock_guard lock(lock_);
    auto found = std::find_if(entries_.begin(), entries_.end(), [&](const RegistryEntry& e) { return e.path == path; });
    return found == entries_.end() ? std::nullopt : std::optional<RegistryEntry>(*found);
}

std::optional<RegistryEntry> ConnectionRegistry::FindById(std::int64_t connectionId) const
{
    std::lock_guard lock(lock_);
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&](const RegistryEntry& e) { return e.connectionId == connectionId; });
    return found == entries_.end() ? std::nullopt : std::optional<RegistryEntry>(*found);
}

bool ConnectionRegistry::Remove(std::int64_t connectionId)
{
    std::lock_guard lock(lock_);
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&](const RegistryEntry& e) { return e.connectionId == connectionId; });
    if (found == entries_.end())
        return false;
    entries_.erase(found);
    return true;
}

}  // namespace korvex::devtools
