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

// The calls of one connection that wait for their replies, by id. A reply is matched on the
// connection it came on only. The lock is never held while sending or waiting.
class PendingCallTable {
public:
    void Add(std::int64_t id, std::shared_ptr<WaitEvent> event);

    // Hands the reply to the call with that id and returns the event to signal; no event when no
    // call waits for that id (or it already has its reply), in which case the reply is discarded.
    std::shared_ptr<WaitEvent> StoreReply(std::int64_t id, std::string&& reply);

    // Removes the call's record and returns its reply when one was stored.
    std::optional<std::string> Take(std::int64_t id);

    // The waiting calls, to wake them when the connection ends.
    std::vector<std::pair<std::int64_t, std::shared_ptr<WaitEvent>>> Waiting() const;

    std::size_t Size() const;

private:
    struct PendingCall {
        std::optional<std::string> reply;
        std::shared_ptr<WaitEvent> event;
    };

    mutable std::mutex lock_;
    std::unordered_map<std::int64_t, PendingCall> calls_;
};

}  // namespace korvex::devtools
