#pragma once

#include "devtools/cdp/CdpError.h"
#include "platform/net/HttpAgent.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex::json {
class JsonDocument;
class JsonWriter;
class JsonStringBuffer;
}  // namespace korvex::json

namespace korvex::devtools {

using ConnectionId = platform::ConnectionId;
// Names a connection in the process-wide functions and in its per-connection lists; it equals the
// connection id once the connection is open. 0 = none.
using ConnectionKey = std::int64_t;

struct ConnectionRef {
    ConnectionId connectionId = 0;
    ConnectionKey connectionKey = 0;
};

// The first registered connection for a "/devtools/page/<id>" path; zeros when none.
ConnectionRef FindConnection(const std::string& path);
bool IsConnectionAlive(ConnectionId connectionId);

// Opens the WebSocket of one DevTools target and waits (at most 5000 ms) for the upgrade.
// Returns the connection id, which is also its key; 0 on failure, with its cause in `error`.
ConnectionId OpenConnection(const std::string& host, std::uint16_t port, const std::string& path,
                            const std::string& webSocketUrl, CdpError* error = nullptr);
void CloseConnection(const std::string& path);
// Ends the connection at once; its state is released when the agent reports it closed.
bool DropConnection(ConnectionId connectionId);
// Wakes every call waiting on the connection (they end with 1) and drops the connection with
// everything kept for it.
void ReleaseConnectionState(ConnectionKey connectionKey);

// Result codes of Call.
enum CallCode : int {
    kCallNotSent = 0,   // no such connection, empty or unfinished message, or the frame was refused
    kCallNoReply = 1,   // sent, but no reply taken (time-out, connection released, stop request)
    kCallReplied = 2,   // the reply text is the complete reply message as received
};

struct CallResult {
    int code = kCallNotSent;
    std::string reply;  // empty unless code is kCallReplied
    // Why the call failed; for a reply that carries an "error" object (code kCallReplied),
    // CdpFailure::BrowserError with the browser's message.
    CdpError error;
};

// Sends one command under a fresh id and waits for the reply with that id on the same connection,
// at most ReplyTimeoutMs(), and no longer once the calling worker is asked to stop.
// Literal form: the id becomes the first member ({"id":N,...}); a text without "{" goes out as it is.
CallResult Call(ConnectionId connectionId, std::string_view message, ConnectionKey connectionKey);
// Document form: the member "id" is set after the existing members (replacing one already there).
CallResult Call(ConnectionId connectionId, json::JsonDocument& message, ConnectionKey connectionKey);
// Writer form: the outer object is left open by the caller; "id" is written last and the object closed.
CallResult Call(ConnectionId connectionId, json::JsonWriter& writer, json::JsonStringBuffer& buffer,
                ConnectionKey connectionKey);

// Sends one command under a fresh id without waiting for a reply. True when the frame was queued;
// otherwise the cause goes to `error`.
bool Send(ConnectionId connectionId, json::JsonDocument& message, CdpError* error = nullptr);
bool Send(ConnectionId connectionId, json::JsonWriter& writer, json::JsonStringBuffer& buffer,
          CdpError* error = nullptr);

}  // namespace korvex::devtools
