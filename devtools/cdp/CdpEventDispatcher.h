#pragma once

#include "devtools/cdp/CdpConnection.h"

#include <cstdint>
#include <string>

namespace korvex::devtools {

// Handles one event of the connection (on a dispatch pool thread): keeps the per-connection lists
// of frames and contexts, prepares attached child sessions, resumes debugger pauses and calls the
// handlers registered for the event. Unknown events and texts that are not JSON are ignored.
void DispatchEvent(const std::string& message, ConnectionId connectionId, ConnectionKey connectionKey);
// The same for an event numbered by NextEventArrival when it was received: events of a connection
// may be handled out of order, and the numbers tell which of a frame's starts and stops came last.
void DispatchEvent(const std::string& message, ConnectionId connectionId, ConnectionKey connectionKey,
                   std::uint64_t arrival);
std::uint64_t NextEventArrival();

// Handles "Runtime.consoleAPICalled" on the receiving thread, in arrival order. Not parsed at all
// when the connection has no console handler.
void HandleConsoleEvent(const std::string& message, ConnectionKey connectionKey);

// Forgets what the connection's lists hold for a destroyed target (for an out-of-process frame the
// target id is its frame id).
void ForgetDestroyedTarget(ConnectionKey connectionKey, const std::string& targetId);

// Makes a newly attached child target run: for pages and frames it enables the domains the page
// layer relies on in session `sessionId`, asks for its own children, replays the recorded
// settings and lets it run; other targets are only let run.
void PrepareAttachedSession(ConnectionId connectionId, ConnectionKey connectionKey, const std::string& sessionId,
                            const std::string& targetId, const std::string& type);

// How often, and how far apart, a frame's stop waits for its start to be recorded.
inline constexpr int kFrameStopTries = 60;
inline constexpr int kFrameStopStepMs = 50;

}  // namespace korvex::devtools
