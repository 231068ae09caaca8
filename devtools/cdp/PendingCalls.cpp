/*
 * Matches browser replies to the calls waiting for them through one map keyed by call id, with its
 * mutex taken in each method. Add makes the record, StoreReply fills it and hands back the event
 * for the caller to signal, and Take ends it.
 */
#include "devtools/cdp/PendingCalls.h"

namespace korvex::devtools {

void PendingCallTable::Add(std::int64_t id, std::shared_ptr<WaitEvent> event)
{
    std::lock_guard lock(lock_);
    // Adding an id that is still listed replaces its record, along with the reply and event held
    // there.
    calls_[id] = PendingCall{std::nullopt, std::move(event)};
}

std::shared_ptr<WaitEvent> PendingCallTable::StoreReply(std::int64_t id, std::string&& reply)
{
    std::lock_guard lock(lock_);
    auto found = calls_.find(id);
    if (found == calls_.end() || found->second.reply)
        return nullptr;
    found->second.reply = std::move(reply);
    return found->second.event;
}

std::optional<std::string> PendingCallTable::Take(std::int64_t id)
{
    std::lock_guard lock(lock_);
    auto found = calls_.find(id);
    if (found == calls_.end())
        return std::nullopt;
    // The reply is moved out first because the erase destroys the record.
    std::optional<std::string> reply = std::move(found->second.reply);
    calls_.erase(found);
    return reply;
}

std::vector<std::pair<std::int64_t, std::shared_ptr<WaitEvent>>> PendingCallTable::Waiting() const
{
    std::vector<std::pair<std::int64_t, std::shared_ptr<WaitEvent>>> calls;
    std::lock_guard lock(lock_);
    for (const auto& [id, call] : calls_)
        calls.emplace_back(id, call.event);
    return calls;
}

std::size_t PendingCallTable::Size() const
{
    std::lock_guard lock(lock_);
    return calls_.size();
}

}  // namespace korvex::devtools
