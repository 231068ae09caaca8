#include "devtools/cdp/ConnectionLists.h"

#include "devtools/cdp/KeyedEntries.h"

#include <algorithm>
#include <charconv>
#include <mutex>

namespace korvex::devtools {

namespace {

// Heap-held and never freed: pool and agent threads may still touch the lists while the process exits.
struct Lists {
    std::mutex contextsLock;
    std::vector<ExecutionContextEntry> contexts;
    std::mutex loadStatesLock;
    std::vector<FrameLoadState> loadStates;
    std::mutex breakpointsLock;
    std::vector<Breakpoint> breakpoints;
};

Lists& lists()
{
    static Lists* instance = new Lists;
    return *instance;
}

bool IsFrameContext(const ExecutionContextEntry& entry, ConnectionKey connectionKey, std::string_view frameId)
{
    return entry.connectionKey == connectionKey && KeyFirstPart(entry.frameKey) == frameId;
}

}  // namespace

std::string JoinKey(std::string_view first, std::string_view sessionId)
{
    std::string key;
    key.reserve(first.size() + kKeySeparator.size() + sessionId.size());
    key.append(first).append(kKeySeparator).append(sessionId);
    return key;
}

std::string_view KeyFirstPart(std::string_view key)
{
    return key.substr(0, key.find(kKeySeparator));
}

std::optional<std::int64_t> ContextIdOf(std::string_view contextKey)
{
    const std::string_view digits = KeyFirstPart(contextKey);
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return id;
}

std::string_view KeySessionPart(std::string_view key)
{
    const std::size_t separator = key.find(kKeySeparator);
    return separator == std::string_view::npos ? std::string_view() : key.substr(separator + kKeySeparator.size());
}

void RecordExecutionContext(ConnectionKey connectionKey, std::int64_t contextId, const std::string& frameId,
                            const std::string& sessionId)
{
    ExecutionContextEntry entry{JoinKey(std::to_string(contextId), sessionId), JoinKey(frameId, sessionId),
                                connectionKey};
    Lists& all = lists();
    std::lock_guard lock(all.contextsLock);
    auto found = std::find_if(all.contexts.begin(), all.contexts.end(), [&](const ExecutionContextEntry& e) {
        return IsFrameContext(e, connectionKey, frameId);
    });
    if (found != all.contexts.end())
        *found = std::move(entry);
    else
        all.contexts.push_back(std::move(entry));
}

std::vector<ExecutionContextEntry> ExecutionContextsOf(ConnectionKey connectionKey)
{
    Lists& all = lists();
    return EntriesOf(all.contextsLock, all.contexts, connectionKey);
}

std::string SessionOfFrame(ConnectionKey connectionKey, std::string_view frameId)
{
    Lists& all = lists();
    std::lock_guard lock(all.contextsLock);
    for (const auto& entry : all.contexts)
        if (IsFrameContext(entry, connectionKey, frameId))
            return std::string(KeySessionPart(entry.frameKey));
    return {};
}

void ForgetFrameContexts(ConnectionKey connectionKey, std::string_view frameId)
{
    Lists& all = lists();
    std::lock_guard lock(all.contextsLock);
    std::erase_if(all.contexts,
                  [&](const ExecutionContextEntry& e) { return IsFrameContext(e, connectionKey, frameId); });
}

void MarkFrameStarted(ConnectionKey connectionKey, const std::string& frameId, std::uint64_t arrival)
{
    Lists& all = lists();
    std::lock_guard lock(all.loadStatesLock);
    for (auto& state : all.loadStates) {
        if (state.connectionKey == connectionKey && state.frameId == frameId) {
            if (arrival < state.startArrival)
                return;
            state.startArrival = arrival;
            state.stopped = state.stopArrival > arrival;
            return;
        }
    }
    all.loadStates.push_back(FrameLoadState{frameId, false, connectionKey, arrival, 0});
}

FrameStopMark TryMarkFrameStopped(ConnectionKey connectionKey, std::string_view frameId, std::uint64_t arrival)
{
    Lists& all = lists();
    std::lock_guard lock(all.loadStatesLock);
    for (auto& state : all.loadStates) {
        if (state.connectionKey != connectionKey || state.frameId != frameId)
            continue;
        if (state.startArrival > arrival)
            return FrameStopMark::Stale;
        if (state.stopped)
            return FrameStopMark::Retry;
        state.stopped = true;
        state.stopArrival = std::max(state.stopArrival, arrival);
        return FrameStopMark::Set;
    }
    return FrameStopMark::Retry;
}

std::vector<FrameLoadState> FrameLoadStatesOf(ConnectionKey connectionKey)
{
    Lists& all = lists();
    return EntriesOf(all.loadStatesLock, all.loadStates, connectionKey);
}

void ForgetFrameLoadStates(ConnectionKey connectionKey, std::string_view frameId)
{
    Lists& all = lists();
    std::lock_guard lock(all.loadStatesLock);
    std::erase_if(all.loadStates,
                  [&](const FrameLoadState& s) { return s.connectionKey == connectionKey && s.frameId == frameId; });
}

void RecordBreakpoint(Breakpoint breakpoint)
{
    Lists& all = lists();
    std::lock_guard lock(all.breakpointsLock);
    auto found = std::find_if(all.breakpoints.begin(), all.breakpoints.end(), [&](const Breakpoint& b) {
        return b.connectionKey == breakpoint.connectionKey && b.sessionId == breakpoint.sessionId &&
               b.breakpointId == breakpoint.breakpointId;
    });
    if (found != all.breakpoints.end())
        *found = std::move(breakpoint);
    else
        all.breakpoints.push_back(std::move(breakpoint));
}

std::optional<Breakpoint> FindBreakpoint(ConnectionKey connectionKey, std::string_view breakpointId)
{
    Lists& all = lists();
    std::lock_guard lock(all.breakpointsLock);
    for (const auto& breakpoint : all.breakpoints)
        if (breakpoint.connectionKey == connectionKey && breakpoint.breakpointId == breakpointId)
            return breakpoint;
    return std::nullopt;
}

std::vector<Breakpoint> BreakpointsOf(ConnectionKey connectionKey)
{
    Lists& all = lists();
    return EntriesOf(all.breakpointsLock, all.breakpoints, connectionKey);
}

void ForgetSessionBreakpoint(ConnectionKey connectionKey, std::string_view sessionId)
{
    Lists& all = lists();
    std::lock_guard lock(all.breakpointsLock);
    auto found = std::find_if(all.breakpoints.begin(), all.breakpoints.end(), [&](const Breakpoint& b) {
        return b.connectionKey == connectionKey && b.sessionId == sessionId;
    });
    if (found != all.breakpoints.end())
        all.breakpoints.erase(found);
}

void ForgetConnectionLists(ConnectionKey connectionKey)
{
    Lists& all = lists();
    {
        std::lock_guard lock(all.contextsLock);
        EraseEntriesOf(all.contexts, connectionKey);
    }
    {
        std::lock_guard lock(all.loadStatesLock);
        EraseEntriesOf(all.loadStates, connectionKey);
    }
    {
        std::lock_guard lock(all.breakpointsLock);
        EraseEntriesOf(all.breakpoints, connectionKey);
    }
}

}  // namespace korvex::devtools
