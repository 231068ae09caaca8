#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

// Sends on the hooked socket with that id of the document in the context (the page's own when
// empty), through the socket's send, so its send filter and rules apply. False when the document
// has no hook, no socket has the id, or the socket refused (not open).

// A text message, exactly as given.
bool SendWebSocketText(DevToolsPage& page, std::string_view text, std::int64_t id, std::string_view contextKey = {});
// A binary message of exactly these bytes.
bool SendWebSocketBytes(DevToolsPage& page, std::span<const std::uint8_t> bytes, std::int64_t id,
                        std::string_view contextKey = {});
// The caller's script, run in the page, assigns the variable `data`, which is then sent.
bool SendWebSocketByScript(DevToolsPage& page, std::string_view script, std::int64_t id,
                           std::string_view contextKey = {});

}  // namespace korvex::devtools
