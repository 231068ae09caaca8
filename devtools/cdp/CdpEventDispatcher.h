#pragma once

#include "devtools/cdp/CdpConnection.h"

#include <string>

namespace korvex::devtools {

class Connection;

// Handles one event of the connection: parses it once and hands it to the route of its method
// (frames and contexts, attached children, dialogs, debugger pauses, console, network, ...). The
// receiving side calls it from the connection's event queue, so a connection's events are handled
// one at a time in arrival order. Unknown events and texts that are not JSON are ignored.
void HandleEvent(Connection& connection, const std::string& message);

struct EventRoute;
// The same for an event whose route the receiving side has found already.
void HandleRoutedEvent(Connection& connection, const EventRoute& route, const std::string& message);

// The same for the open connection with that key, on the calling thread; nothing when there is none.
void DispatchEvent(const std::string& message, ConnectionId connectionId, ConnectionKey connectionKey);
// "Runtime.consoleAPICalled", handled like any other event. Not parsed at all when the connection
// has no console handler.
void HandleConsoleEvent(const std::string& message, ConnectionKey connectionKey);

// Forgets what the connection keeps for a destroyed target (for an out-of-process frame the
// target id is its frame id).
void ForgetDestroyedTarget(ConnectionKey connectionKey, const std::string& targetId);

// Makes a newly attached child target run: for pages and frames it enables the domains the page
// layer relies on in session `sessionId`, asks for its own children, replays the recorded
// settings and lets it run; other targets are only let run.
void PrepareAttachedSession(ConnectionId connectionId, ConnectionKey connectionKey, const std::string& sessionId,
                            const std::string& targetId, const std::string& type);

}  // namespace korvex::devtools
