#pragma once

#include <string>
#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

// A command the caller wrote itself, as JSON text: an object with a "method" text (and "params",
// "sessionId" as it likes; an "id" is replaced). Anything else is refused and nothing is sent.

// Sends it and returns the reply text as it came (an error answer too); empty on failure.
std::string SendRawCommand(DevToolsPage& page, std::string_view commandJson);
// Queues it without waiting for the reply; true when queued.
bool PostRawCommand(DevToolsPage& page, std::string_view commandJson);

}  // namespace korvex::devtools
