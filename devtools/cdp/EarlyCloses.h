#pragma once

#include "devtools/cdp/CdpConnection.h"
#include "devtools/cdp/CdpError.h"

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace korvex::devtools {

// Why connections ended that closed before their opener registered them (a refused connect can
// end that fast). The opener takes its cause; only the latest few are kept.
class EarlyCloses {
public:
    void Remember(ConnectionId connectionId, CdpError cause);
    std::optional<CdpError> Take(ConnectionId connectionId);

private:
    static constexpr std::size_t kKept = 64;

    std::mutex lock_;
    std::deque<std::pair<ConnectionId, CdpError>> closes_;
};

}  // namespace korvex::devtools
