#pragma once

#include "devtools/page/PageTypes.h"
#include "json/jsondom/JsonDocument.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex::devtools {

// Host, port and path of an HTTP or WebSocket address.
struct HostPortPath {
    std::string host;
    std::uint16_t port = 0;
    std::string path;
};

// The parts of a DevTools WebSocket address.
struct WebSocketAddress : HostPortPath {
    bool secure = false;
};

// The part of an address after its scheme: host and port up to the next "/" (`defaultPort` when
// there is no ":port"), the path from there ("/" when there is none). False, with `address`
// unchanged, for an empty host or a port outside 1..65535.
bool ParseHostPortPath(std::string_view rest, std::uint16_t defaultPort, HostPortPath& address);

// "wss://" (secure, default port 443) or "ws://" (default port 80), then as ParseHostPortPath.
// False for any other scheme or a bad port.
bool ParseWebSocketUrl(std::string_view url, WebSocketAddress& address);

// The text after the first `marker` in `text`; empty when the marker is missing.
std::string TextAfter(std::string_view text, std::string_view marker);
// The text between the first `start` and the next `end` after it (to the end of `text` when `end`
// is missing); empty when `start` is missing.
std::string TextBetween(std::string_view text, std::string_view start, std::string_view end);

// The elements of a "/json/list" body; false when it is not a JSON array.
bool ParseTargets(const std::string& body, json::JsonDocument& targets);

// "/json/version" of the endpoint at `baseUrl` ("http://host:port"); every field stays empty when
// the body is empty or not JSON.
BrowserVersionInfo FetchBrowserVersion(const std::string& baseUrl, int transport = 0);
// The major version in a "Browser" text such as "Chrome/156.0.8078.149"; 0 when there is none.
int BrowserMajorVersionOf(std::string_view browser);

}  // namespace korvex::devtools
