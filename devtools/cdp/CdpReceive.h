#pragma once

#include "platform/net/HttpAgent.h"

#include <string>

namespace korvex::devtools {

// The agent's callbacks: collect message pieces per connection, hand replies to their calls,
// console events to their handler, other events to the dispatch pool, and release a connection's
// state when it ends.
platform::HttpAgentHandlers MakeReceiveHandlers();

// Matches a reply whose head starts with {"error":{ to its call by its parsed "id" member.
void DispatchErrorReply(std::string message);

}  // namespace korvex::devtools
