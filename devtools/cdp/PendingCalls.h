#pragma once

#include "devtools/cdp/EventPool.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvex::devtools {

// The calls waiting for their replies, by id, whatever connection the reply comes on. Guarded by
// the pending-call lock, which is never held while sending or waiting.
class PendingCallTable {
public:
    void Add(std::int64_t id, std::int64_t connectionKey, std::shared_ptr<WaitEvent> event);

    // Hands the reply to the call with that id and returns the event to signal; no event when no
    // call waits for that id (or it already has its reply), in which case the reply is discarded.
    std::shared_ptr<WaitEvent> StoreReply(std::int64_t id, std::string&& reply);

    // Removes the call's record and returns its reply when one was stored.
    std::optional<std::string> Take(std::int64_t id);

    // The waiting calls of a connection, to wake them when its state is released.
    std::vector<std::pair<std::int64_t, std::shared_ptr<WaitEvent>>> CallsOf(std::int64_t connectionKey) const;

    std::size_t Size() const;

private:
    struct PendingCall {
        std::int64_t connectionKey = 0;
        std::optional<std::string> reply;
        std::shared_ptr<WaitEvent> event;
    };

    mutable std::mutex lock_;
    std::unordered_map<std::int64_t, PendingCall> calls_;
};

}  // namespace korvex::devtools
