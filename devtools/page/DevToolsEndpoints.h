#pragma once

#include "devtools/page/PageTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex::devtools {

// The parts of a DevTools WebSocket address.
struct WebSocketAddress {
    bool secure = false;
    std::string host;
    std::uint16_t port = 0;
    std::string path;
};

// "wss://" (secure, default port 443) or "ws://" (default port 80); host and port up to the next
// "/", the path from there ("/" when there is none). False for any other scheme or a bad port.
bool ParseWebSocketUrl(std::string_view url, WebSocketAddress& address);

// The text after the first `marker` in `text`; empty when the marker is missing.
std::string TextAfter(std::string_view text, std::string_view marker);
// The text between the first `start` and the next `end` after it (to the end of `text` when `end`
// is missing); empty when `start` is missing.
std::string TextBetween(std::string_view text, std::string_view start, std::string_view end);

// "/json/version" of the endpoint at `baseUrl` ("http://host:port"); every field stays empty when
// the body is empty or not JSON.
BrowserVersionInfo FetchBrowserVersion(const std::string& baseUrl, int transport = 0);
// The major version in a "Browser" text such as "Chrome/156.0.8078.149"; 0 when there is none.
int BrowserMajorVersionOf(std::string_view browser);

}  // namespace korvex::devtools
