/*
 * Keeps, for each connection, lists of its frames' execution contexts, load states and stop times,
 * its breakpoints and its child sessions. Functions find the connection by key and work on its
 * lists under one lock, and the reading ones return copies, so a result is a snapshot that later
 * changes do not touch. Contexts and stop times carry joined keys, a first part and a session id
 * around a separator, which the key functions here build and take apart. The lists go away with
 * their connection.
 */
#include "devtools/cdp/ConnectionLists.h"

#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/Connection.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <type_traits>

namespace korvex::devtools {

namespace {

// What a connection keeps of its frames, contexts, breakpoints and child sessions.
struct FrameLists {
    // Guards all five lists; WithLists takes it.
    std::mutex lock;
    // At most one entry for a frame id, whatever its session.
    std::vector<ExecutionContextEntry> contexts;
    // At most one entry for a frame id; a start adds it and a stop only changes it.
    std::vector<FrameLoadState> loadStates;
    // One entry for a frame key, which includes the session; old ones are cleared out when another
    // stop is recorded.
    std::vector<FrameStopTime> stopTimes;
    // Unique by session id and breakpoint id together.
    std::vector<Breakpoint> breakpoints;
    // Unique by session id.
    std::vector<ChildSession> childSessions;
};

// Runs `use` on the connection's lists under their lock; without a connection for the key nothing
// runs and a read gives an empty result.
template <typename Use>
auto WithLists(ConnectionKey connectionKey, Use use) -> std::invoke_result_t<Use, FrameLists&>
{
    using Result = std::invoke_result_t<Use, FrameLists&>;
    std::shared_ptr<Connection> connection = ConnectionOf(connectionKey);
    if (!connection) {
        if constexpr (std::is_void_v<Result>)
            return;
        else
            return Result();
    }
    // Made on first use and owned by the connection, which the shared pointer above holds. The
    // guard is declared later and so unlocks before that pointer lets go.
    FrameLists& lists = connection->State<FrameLists>();
    std::lock_guard guard(lists.lock);
    // The result must be a value, since the lock ends with this return. The mutex is not
    // recursive: `use` must not call another function that goes through WithLists, or it would
    // deadlock.
    return use(lists);
}

bool IsFrameContext(const ExecutionContextEntry& entry, std::string_view frameId)
{
    // Only the frame id is compared, so an entry matches in whichever session it was recorded.
    return KeyFirstPart(entry.frameKey) == frameId;
}

}  // namespace

// The separator is written even for an empty session id, so the key still splits into the first
// part and an empty session. The first part must not contain the separator, because splitting
// stops at its first occurrence.
std::string JoinKey(std::string_view first, std::string_view sessionId)
{
    std::string key;
    key.reserve(first.size() + kKeySeparator.size() + sessionId.size());
    key.append(first).append(kKeySeparator).append(sessionId);
    return key;
}

std::string_view KeyFirstPart(std::string_view key)
{
    // Without a separator, find gives npos and the whole key is the first part. The view points
    // into the caller's text and must not outlive it.
    return key.substr(0, key.find(kKeySeparator));
}

std::optional<std::int64_t> ContextIdOf(std::string_view contextKey)
{
    const std::string_view digits = KeyFirstPart(contextKey);
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // The digits must be used up entirely: "12" gives 12, while "12x" stops early, and an empty or
    // too large number is refused as well.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return id;
}

std::string_view KeySessionPart(std::string_view key)
{
    const std::size_t separator = key.find(kKeySeparator);
    // Empty both for a key without a separator and for one whose session is empty.
    return separator == std::string_view::npos ? std::string_view() : key.substr(separator + kKeySeparator.size());
}

void RecordExecutionContext(ConnectionKey connectionKey, std::int64_t contextId, const std::string& frameId,
                            const std::string& sessionId)
{
    ExecutionContextEntry entry{JoinKey(std::to_string(contextId), sessionId), JoinKey(frameId, sessionId),
                                connectionKey};
    WithLists(connectionKey, [&](FrameLists& lists) {
        auto& contexts = lists.contexts;
        auto found = std::find_if(contexts.begin(), contexts.end(),
                                  [&](const ExecutionContextEntry& e) { return IsFrameContext(e, frameId); });
        // A newer context takes the place of the frame's old one. If F1 has context 3 in session
        // S1 and context 7 is then recorded for it in S2, one entry remains, with 7 and S2.
        if (found != contexts.end())
            *found = std::move(entry);
        else
            contexts.push_back(std::move(entry));
    });
}

std::vector<ExecutionContextEntry> ExecutionContextsOf(ConnectionKey connectionKey)
{
    // The lambda returns by value, so the copy is made while the lock is held.
    return WithLists(connectionKey, [](FrameLists& lists) { return lists.contexts; });
}

// An empty result can mean no such connection, no context recorded for the frame, or a frame
// recorded without a session.
std::string SessionOfFrame(ConnectionKey connectionKey, std::string_view frameId)
{
    return WithLists(connectionKey, [&](FrameLists& lists) {
        for (const auto& entry : lists.contexts)
            if (IsFrameContext(entry, frameId))
                return std::string(KeySessionPart(entry.frameKey));
        return std::string();
    });
}

void ForgetFrameContexts(ConnectionKey connectionKey, std::string_view frameId)
{
    WithLists(connectionKey, [&](FrameLists& lists) {
        // Erases the frame's context in whichever session it was recorded.
        std::erase_if(lists.contexts, [&](const ExecutionContextEntry& e) { return IsFrameContext(e, frameId); });
    });
}

void MarkFrameStarted(ConnectionKey connectionKey, const std::string& frameId)
{
    WithLists(connectionKey, [&](FrameLists& lists) {
        for (auto& state : lists.loadStates) {
            if (state.frameId == frameId) {
                state.stopped = false;
                // Leaves only the lambda; an existing entry is reset in place and keeps its
                // position.
                return;
            }
        }
        lists.loadStates.push_back(FrameLoadState{frameId, false, connectionKey});
    });
}

void MarkFrameStopped(ConnectionKey connectionKey, std::string_view frameId)
{
    WithLists(connectionKey, [&](FrameLists& lists) {
        // A frame that was never marked as started is not added, so its stop leaves no entry.
        for (auto& state : lists.loadStates)
            if (state.frameId == frameId)
                state.stopped = true;
    });
}

std::vector<FrameLoadState> FrameLoadStatesOf(ConnectionKey connectionKey)
{
    return WithLists(connectionKey, [](FrameLists& lists) { return lists.loadStates; });
}

void ForgetFrameLoadStates(ConnectionKey connectionKey, std::string_view frameId)
{
    WithLists(connectionKey, [&](FrameLists& lists) {
        std::erase_if(lists.loadStates, [&](const FrameLoadState& s) { return s.frameId == frameId; });
    });
}

// Sets the frame's stop time and, in the same pass, drops other entries that have grown too old.
// `now` must be in milliseconds and from the same clock in every call, as ages are differences
// between these values.
void RecordFrameStop(ConnectionKey connectionKey, const std::string& frameKey, std::int64_t now)
{
    WithLists(connectionKey, [&](FrameLists& lists) {
        auto& times = lists.stopTimes;
        bool found = false;
        // Runs from the back so that an erase moves only entries already visited: with three
        // entries, erasing index 1 shifts the last one from 2 to 1, and the loop goes on with 0.
        for (std::size_t i = times.size(); i-- > 0;) {
            // Tested before the age, so the frame's own entry is refreshed however old it is.
            // Another entry exactly kFrameStopTimeLifeMs old still stays.
            if (!found && times[i].frameKey == frameKey) {
                times[i].time = now;
                found = true;
            } else if (now - times[i].time > kFrameStopTimeLifeMs) {
                times.erase(times.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (!found)
            times.push_back(FrameStopTime{frameKey, now, connectionKey});
    });
}

std::vector<FrameStopTime> FrameStopTimesOf(ConnectionKey connectionKey)
{
    return WithLists(connectionKey, [](FrameLists& lists) { return lists.stopTimes; });
}

void RecordBreakpoint(Breakpoint breakpoint)
{
    // The key is passed by value, and the breakpoint is moved from only after the search has
    // compared its ids.
    WithLists(breakpoint.connectionKey, [&](FrameLists& lists) {
        auto& breakpoints = lists.breakpoints;
        auto found = std::find_if(breakpoints.begin(), breakpoints.end(), [&](const Breakpoint& b) {
            // The same breakpoint id in two sessions makes two entries; recording one again
            // replaces it in place.
            return b.sessionId == breakpoint.sessionId && b.breakpointId == breakpoint.breakpointId;
        });
        if (found != breakpoints.end())
            *found = std::move(breakpoint);
        else
            breakpoints.push_back(std::move(breakpoint));
    });
}

std::optional<Breakpoint> FindBreakpoint(ConnectionKey connectionKey, std::string_view breakpointId)
{
    return WithLists(connectionKey, [&](FrameLists& lists) -> std::optional<Breakpoint> {
        // The session is not compared: if several sessions hold the id, the earliest entry in the
        // list is returned, as a copy.
        for (const auto& breakpoint : lists.breakpoints)
            if (breakpoint.breakpointId == breakpointId)
                return breakpoint;
        return std::nullopt;
    });
}

std::vector<Breakpoint> BreakpointsOf(ConnectionKey connectionKey)
{
    return WithLists(connectionKey, [](FrameLists& lists) { return lists.breakpoints; });
}

void ForgetSessionBreakpoint(ConnectionKey connectionKey, std::string_view sessionId)
{
    WithLists(connectionKey, [&](FrameLists& lists) {
        auto& breakpoints = lists.breakpoints;
        // One call removes at most one breakpoint, the session's earliest in the list; others of
        // that session stay.
        auto found = std::find_if(breakpoints.begin(), breakpoints.end(),
                                  [&](const Breakpoint& b) { return b.sessionId == sessionId; });
        if (found != breakpoints.end())
            breakpoints.erase(found);
    });
}

void ForgetBreakpoint(ConnectionKey connectionKey, std::string_view breakpointId)
{
    WithLists(connectionKey, [&](FrameLists& lists) {
        // Removes the id from every session, unlike the search by session above.
        std::erase_if(lists.breakpoints, [&](const Breakpoint& b) { return b.breakpointId == breakpointId; });
    });
}

void RecordChildSession(ConnectionKey connectionKey, ChildSession session)
{
    WithLists(connectionKey, [&](FrameLists& lists) {
        auto& sessions = lists.childSessions;
        auto found = std::find_if(sessions.begin(), sessions.end(),
                                  [&](const ChildSession& s) { return s.sessionId == session.sessionId; });
        // A session recorded again takes over all values of the new entry, including its prepared
        // mark.
        if (found != sessions.end())
            *found = std::move(session);
        else
            sessions.push_back(std::move(session));
    });
}

void MarkChildSessionPrepared(ConnectionKey connectionKey, std::string_view sessionId)
{
    WithLists(connectionKey, [&](FrameLists& lists) {
        // An unknown session is ignored, so the child has to be recorded before it can be marked.
        for (ChildSession& child : lists.childSessions)
            if (child.sessionId == sessionId)
                child.prepared = true;
    });
}

void ForgetChildSession(ConnectionKey connectionKey, std::string_view sessionId)
{
    WithLists(connectionKey, [&](FrameLists& lists) {
        std::erase_if(lists.childSessions, [&](const ChildSession& s) { return s.sessionId == sessionId; });
    });
}

// Forgets the first child recorded for the target and returns its session id, so that the caller
// can clear what belongs to that session. Empty when the target or the connection is unknown.
std::string ForgetChildTarget(ConnectionKey connectionKey, std::string_view targetId)
{
    return WithLists(connectionKey, [&](FrameLists& lists) {
        auto& sessions = lists.childSessions;
        auto found = std::find_if(sessions.begin(), sessions.end(),
                                  [&](const ChildSession& s) { return s.targetId == targetId; });
        if (found == sessions.end())
            return std::string();
        // Taken out before the erase, which invalidates the iterator and destroys the entry.
        std::string sessionId = std::move(found->sessionId);
        sessions.erase(found);
        return sessionId;
    });
}

std::vector<ChildSession> ChildSessionsOf(ConnectionKey connectionKey)
{
    return WithLists(connectionKey, [](FrameLists& lists) { return lists.childSessions; });
}

std::vector<ChildSession> PreparedChildSessions(ConnectionKey connectionKey)
{
    // The filter works on a copy after the lock is released; the connection's own list keeps its
    // unprepared and other children.
    std::vector<ChildSession> children = ChildSessionsOf(connectionKey);
    std::erase_if(children, [](const ChildSession& child) {
        // What remains is prepared, has a session id to address, and is a page or an iframe; a
        // prepared "worker", for example, is left out.
        return !child.prepared || child.sessionId.empty() || (child.type != "page" && child.type != "iframe");
    });
    return children;
}

}  // namespace korvex::devtools
