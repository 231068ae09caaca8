#pragma once

#include "devtools/cdp/CommandWriter.h"
#include "devtools/cdp/SessionSettings.h"
#include "json/jsondom/JsonWriter.h"

#include <string>
#include <string_view>

namespace korvex::devtools {

// How a recorded setting is sent to a session. The page operation that applies a setting and the
// replay to a child attached later both build the command from this one description of the kind,
// so a kind cannot be written one way and replayed another.
struct SettingCommand {
    std::string_view method;
    void (*writeParams)(json::JsonWriter& writer, const SessionSetting& entry);
    CommandWriter::Order order = CommandWriter::Order::MethodFirst;
};

// The description of every kind but the interception patterns (sent as one list,
// SendInterceptionPatterns); null for those and for unknown kinds.
const SettingCommand* SettingCommandOf(int kind);

// Writes the entry's command for session `sessionId` (empty: the page itself) and calls it; a kind
// without a description sends nothing (result code 0).
CallResult SendSetting(ConnectionId connectionId, ConnectionKey connectionKey, const std::string& sessionId,
                       const SessionSetting& entry);

}  // namespace korvex::devtools
