/*
 * Keeps a bounded list of shared connections and finds them by path or id with a linear scan.
 * Every method that touches the list takes the same lock, so no caller sees a half-done insert or
 * removal. Callers receive shared pointers, so a connection they hold stays alive after another
 * thread removes it from the list.
 */
#include "devtools/cdp/ConnectionRegistry.h"

#include "devtools/cdp/Connection.h"

#include <algorithm>

namespace korvex::devtools {

namespace {

// Templated on the container so that the const lookups and Remove, which needs an iterator it can
// move from and erase, share one scan. It dereferences every element, so a null pointer must never
// be added.
template <typename Connections, typename Match>
auto FindIn(Connections& connections, Match match)
{
    return std::find_if(connections.begin(), connections.end(),
                        [&](const std::shared_ptr<Connection>& connection) { return match(*connection); });
}

}  // namespace

bool ConnectionRegistry::Add(std::shared_ptr<Connection> connection)
{
    std::lock_guard lock(lock_);
    if (connections_.size() >= capacity_)
        return false;
    connections_.push_back(std::move(connection));
    return true;
}

std::shared_ptr<Connection> ConnectionRegistry::FindByPath(const std::string& path) const
{
    std::lock_guard lock(lock_);
    auto found = FindIn(connections_, [&](const Connection& c) { return c.Path() == path; });
    return found == connections_.end() ? nullptr : *found;
}

std::shared_ptr<Connection> ConnectionRegistry::FindById(std::int64_t connectionId) const
{
    // Ids of zero or below find nothing, whatever is registered.
    if (connectionId <= 0)
        return nullptr;
    std::lock_guard lock(lock_);
    auto found = FindIn(connections_, [&](const Connection& c) { return c.Id() == connectionId; });
    return found == connections_.end() ? nullptr : *found;
}

std::shared_ptr<Connection> ConnectionRegistry::Remove(std::int64_t connectionId)
{
    std::lock_guard lock(lock_);
    auto found = FindIn(connections_, [&](const Connection& c) { return c.Id() == connectionId; });
    if (found == connections_.end())
        return nullptr;
    // Taken out first, because erase destroys or overwrites this element while closing the gap.
    std::shared_ptr<Connection> removed = std::move(*found);
    connections_.erase(found);
    return removed;
}

std::vector<std::shared_ptr<Connection>> ConnectionRegistry::All() const
{
    std::lock_guard lock(lock_);
    // A copy, so the caller can walk it without holding the lock.
    return connections_;
}

}  // namespace korvex::devtools
