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

// The lists that event handling keeps for each connection. They belong to the connection: a key
// without an open connection reads as empty lists and records nothing. The connection's events are
// handled one at a time in arrival order, so each list holds the state of the latest event.

struct ExecutionContextEntry {
    std::string contextKey;  // JoinKey(context id in decimal, sessionId)
    std::string frameKey;    // JoinKey(frame id, sessionId)
    ConnectionKey connectionKey = 0;
};

struct FrameLoadState {
    std::string frameId;
    bool stopped = false;
    ConnectionKey connectionKey = 0;
};

struct FrameStopTime {
    std::string frameKey;
    std::int64_t time = 0;
    ConnectionKey connectionKey = 0;
};
inline constexpr std::int64_t kFrameStopTimeLifeMs = 180000;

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

// A child target attached to the connection (an out-of-process frame, a worker, ...).
struct ChildSession {
    std::string sessionId;
    std::string targetId;
    std::string type;
    // Set once the child had the connection's recorded settings replayed (or could not be
    // prepared); from then on page-wide operations send to it themselves.
    bool prepared = false;
};

// A frame keeps only its latest context: the connection's entry for that frame id is replaced,
// or one is appended.
void RecordExecutionContext(ConnectionKey connectionKey, std::int64_t contextId, const std::string& frameId,
                            const std::string& sessionId);
std::vector<ExecutionContextEntry> ExecutionContextsOf(ConnectionKey connectionKey);
// The session part of the first context recorded for the frame; empty when none.
std::string SessionOfFrame(ConnectionKey connectionKey, std::string_view frameId);
void ForgetFrameContexts(ConnectionKey connectionKey, std::string_view frameId);

// A start clears the frame's stopped flag, making its entry when there is none; a stop sets the
// flag of an entry that exists (a frame whose start was never seen gets none).
void MarkFrameStarted(ConnectionKey connectionKey, const std::string& frameId);
void MarkFrameStopped(ConnectionKey connectionKey, std::string_view frameId);
std::vector<FrameLoadState> FrameLoadStatesOf(ConnectionKey connectionKey);
void ForgetFrameLoadStates(ConnectionKey connectionKey, std::string_view frameId);

// Walking from the newest entry: the frame's entry gets `now`; other entries older than
// kFrameStopTimeLifeMs are dropped. Appends when not found.
void RecordFrameStop(ConnectionKey connectionKey, const std::string& frameKey, std::int64_t now);
std::vector<FrameStopTime> FrameStopTimesOf(ConnectionKey connectionKey);

// Replaces the entry with the same session and breakpoint id, or appends.
void RecordBreakpoint(Breakpoint breakpoint);
std::optional<Breakpoint> FindBreakpoint(ConnectionKey connectionKey, std::string_view breakpointId);
std::vector<Breakpoint> BreakpointsOf(ConnectionKey connectionKey);
// Removes the first breakpoint made for that session.
void ForgetSessionBreakpoint(ConnectionKey connectionKey, std::string_view sessionId);
// Removes the breakpoint from every session that has it.
void ForgetBreakpoint(ConnectionKey connectionKey, std::string_view breakpointId);

// Child sessions in the order they attached; attaching again under the same session id replaces.
void RecordChildSession(ConnectionKey connectionKey, ChildSession session);
void MarkChildSessionPrepared(ConnectionKey connectionKey, std::string_view sessionId);
void ForgetChildSession(ConnectionKey connectionKey, std::string_view sessionId);
// The session of a destroyed target, taken out of the list; empty when it had none.
std::string ForgetChildTarget(ConnectionKey connectionKey, std::string_view targetId);
std::vector<ChildSession> ChildSessionsOf(ConnectionKey connectionKey);
// The page and frame children that are prepared, the ones page-wide operations send to.
std::vector<ChildSession> PreparedChildSessions(ConnectionKey connectionKey);

}  // namespace korvex::devtools
