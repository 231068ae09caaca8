#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::devtools {

class DevToolsPage;

// A socket the hook wrapped in a document.
struct HookedSocket {
    std::int64_t id = 0;  // from 1, in the order the document opened them
    std::string binaryType;
    int readyState = 0;  // 0 connecting, 1 open, 2 closing, 3 closed
    std::string url;
};

// The hooked sockets of the document in the context (the page's own when empty), in creation
// order; returns their count, 0 when the document has no hook.
int ListWebSockets(DevToolsPage& page, std::vector<HookedSocket>& sockets, std::string_view contextKey = {});

// The socket with that id; false when the document has no hook or no such socket.
bool GetWebSocketInfo(DevToolsPage& page, std::int64_t id, HookedSocket& socket, std::string_view contextKey = {});

}  // namespace korvex::devtools
