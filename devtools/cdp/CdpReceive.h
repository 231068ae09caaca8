#pragma once

#include "platform/net/HttpAgent.h"

namespace korvex::devtools {

// The agent's callbacks: collect message pieces per connection, hand replies to the calls waiting
// on the same connection, queue events behind the connection's earlier events, and release a
// connection when it ends.
platform::HttpAgentHandlers MakeReceiveHandlers();

}  // namespace korvex::devtools
