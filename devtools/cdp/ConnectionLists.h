#pragma once

#include "devtools/cdp/CdpConnection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::devtools {

// Composite keys: a frame id or context id, the separator, then the CDP sessionId (empty for the
// page's own session).
inline constexpr std::string_view kKeySeparator = "+-*/";
std::string JoinKey(std::string_view first, std::string_view sessionId);
std::string_view KeyFirstPart(std::string_view key);
// The context id in a context key's first part; nullopt when that is not a decimal integer.
std::optional<std::int64_t> ContextIdOf(std::string_view contextKey);
std::string_view KeySessionPart(std::string_view key);

// The per-connection lists that event handling keeps. Each list has its own lock; every function
// here takes exactly one lock and calls nothing while holding it.

struct ExecutionContextEntry {
    std::string contextKey;  // JoinKey(context id in decimal, sessionId)
    std::string frameKey;    // JoinKey(frame id, sessionId)
    ConnectionKey connectionKey = 0;
};

struct FrameLoadState {
    std::string frameId;
    bool stopped = false;
    ConnectionKey connectionKey = 0;
    // Arrival numbers of the latest start and stop handled, so that events handled out of order
    // still give the state of the latest load.
    std::uint64_t startArrival = 0;
    std::uint64_t stopArrival = 0;
};

struct Breakpoint {
    std::string breakpointId;
    std::string label;
    std::string urlOrRegex;
    std::int64_t lineNumber = 0;
    std::int64_t columnNumber = 0;
    ConnectionKey connectionKey = 0;
    std::string sessionId;
    bool isRegex = false;
    std::string condition;
};

// A frame keeps only its latest context: the connection's entry for that frame id is replaced,
// or one is appended.
void RecordExecutionContext(ConnectionKey connectionKey, std::int64_t contextId, const std::string& frameId,
                            const std::string& sessionId);
std::vector<ExecutionContextEntry> ExecutionContextsOf(ConnectionKey connectionKey);
// The session part of the first context recorded for the frame; empty when none.
std::string SessionOfFrame(ConnectionKey connectionKey, std::string_view frameId);
void ForgetFrameContexts(ConnectionKey connectionKey, std::string_view frameId);

// A start clears the frame's stopped flag (making its entry when there is none), unless a stop
// that arrived after it has been handled already; a start older than the latest one changes nothing.
void MarkFrameStarted(ConnectionKey connectionKey, const std::string& frameId, std::uint64_t arrival);

enum class FrameStopMark {
    Set,    // the flag was clear and is now set
    Retry,  // no entry yet, or the flag is still set: the start of this load may still come
    Stale,  // a later load has started already; this stop belongs to an earlier one
};
FrameStopMark TryMarkFrameStopped(ConnectionKey connectionKey, std::string_view frameId, std::uint64_t arrival);
std::vector<FrameLoadState> FrameLoadStatesOf(ConnectionKey connectionKey);
void ForgetFrameLoadStates(ConnectionKey connectionKey, std::string_view frameId);

// Replaces the entry with the same connection, session and breakpoint id, or appends.
void RecordBreakpoint(Breakpoint breakpoint);
std::optional<Breakpoint> FindBreakpoint(ConnectionKey connectionKey, std::string_view breakpointId);
std::vector<Breakpoint> BreakpointsOf(ConnectionKey connectionKey);
// Removes the first breakpoint of the connection made for that session.
void ForgetSessionBreakpoint(ConnectionKey connectionKey, std::string_view sessionId);

// Removes the connection's entries from the lists above, one list after the other.
void ForgetConnectionLists(ConnectionKey connectionKey);

}  // namespace korvex::devtools
