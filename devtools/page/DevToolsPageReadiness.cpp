/*
 * Decides whether the page or a single frame has finished loading, and looks up frame context
 * keys. IsLoadComplete polls the main document first and the frames second: while untouched is set
 * it asks each frame for its readyState, and after a navigation or reload it uses the recorded
 * frame states, which were pruned beforehand. The queries for one frame refresh the list through
 * GetFrameList, pick a frame by index or by text, and then test it or return its context key.
 */
#include "devtools/cdp/Automation.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/page/DevToolsPage.h"
#include "devtools/page/PageScripts.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

#include <algorithm>
#include <optional>
#include <set>

namespace korvex::devtools {

namespace {

constexpr int kDefaultLoadTimeoutMs = 5000;
constexpr int kLoadPollPauseMs = 1000;
constexpr int kFramePauseMs = 500;

// The frame's own document reads "complete". A frame without a known context of its own is not
// taken as complete: evaluating without a context would ask the main document instead.
bool ReadsComplete(DevToolsPage& page, const FrameRecord& frame)
{
    const std::optional<std::int64_t> contextId = ContextIdOf(frame.contextKey);
    EvaluationResult state;
    // The order matters: contextId may be read only after it is known to hold a value, and an id
    // below 1 is treated as unknown.
    return contextId && *contextId >= 1 && page.Evaluate(kDocumentReadyState, frame.contextKey, &state) &&
           state.stringValue == "complete";
}

// Every frame has stopped loading since the states were last pruned; an empty list has not.
bool AllFramesStopped(const FrameList& list, ConnectionKey connectionKey)
{
    // all_of is true for an empty range, so the empty list needs its own answer.
    if (list.empty())
        return false;
    const std::vector<FrameLoadState> states = FrameLoadStatesOf(connectionKey);
    // A listed frame with no recorded state at all counts as still loading.
    return std::all_of(list.begin(), list.end(), [&](const FrameRecord& frame) {
        const std::string_view frameId = KeyFirstPart(frame.frameKey);
        return std::any_of(states.begin(), states.end(),
                           [&](const FrameLoadState& state) { return state.frameId == frameId && state.stopped; });
    });
}

// The index-th frame, counted from 1.
const FrameRecord* PickFrame(const FrameList& list, int index)
{
    // The sign is tested before the cast, which would turn a negative index into a huge one. With
    // 3 frames, index 1 gives list[0], index 3 gives list[2], and 0 or 4 give nullptr.
    if (index < 1 || static_cast<std::size_t>(index) > list.size())
        return nullptr;
    // The pointer leads into the caller's list and is valid only while that list lives unchanged.
    return &list[static_cast<std::size_t>(index - 1)];
}

// The first frame whose name or url contains the given part; an empty part matches nothing.
const FrameRecord* MatchFrame(const FrameList& list, std::string_view urlPart, std::string_view namePart)
{
    // One matching part is enough and list order decides: an earlier frame that matches by url
    // wins over a later one that matches by name.
    for (const FrameRecord& frame : list) {
        if ((!namePart.empty() && frame.name.find(namePart) != std::string::npos) ||
            (!urlPart.empty() && frame.url.find(urlPart) != std::string::npos))
            return &frame;
    }
    return nullptr;
}

}  // namespace

bool DevToolsPage::IsFrameReady(const FrameRecord* frame)
{
    // PickFrame and MatchFrame return nullptr when they find no frame.
    if (frame == nullptr)
        return false;
    // The pause comes before the check, and a stop requested by then gives false without
    // evaluating anything in the frame.
    platform::Pause(kFramePauseMs);
    return !platform::StopRequested() && ReadsComplete(*this, *frame);
}

bool DevToolsPage::IsLoadComplete(int timeoutMs)
{
    const std::int64_t limit = timeoutMs > 0 ? timeoutMs : kDefaultLoadTimeoutMs;
    const std::int64_t start = MillisecondClock();
    // The limit is tested only between rounds, so a call can outlast it. With a limit of 1500, a
    // second round can start just after 1000 ms and end after 2000 ms, plus the time its replies
    // take.
    while (MillisecondClock() - start < limit) {
        platform::Pause(kLoadPollPauseMs);
        if (platform::StopRequested())
            return false;
        EvaluationResult state;
        const bool answered = Evaluate(kReadyStateScript, {}, &state);
        // The script appends the marker to the readyState: a marked document answers
        // "completeold", which passes the prefix test but is rejected for "old" unless the page is
        // untouched. A new document answers plain "complete".
        const bool candidate = answered && state.stringValue.rfind("complete", 0) == 0 &&
                               (untouched || state.stringValue.find("old") == std::string::npos);
        if (!candidate)
            continue;
        FrameList list;
        if (!GetFrames(list))
            continue;
        const bool loaded = untouched ? AreAllFramesComplete(list) : AllFramesStopped(list, connectionKey);
        if (loaded) {
            // The states of listed frames stay, so a further call can succeed without new load
            // events; entries of frames that are gone are dropped.
            PruneFrameStates(list, true);
            return true;
        }
    }
    return false;
}

bool DevToolsPage::AreAllFramesComplete(FrameList& list)
{
    // ReadsComplete needs the context keys, and GetFrames does not fill them in.
    FillFrameContexts(list);
    if (list.empty())
        return false;
    for (const FrameRecord& frame : list) {
        // A frame without a URL still shows the empty document it was created with; that one
        // reads "complete" while its first navigation is on its way.
        if (platform::StopRequested() || frame.url.empty() || !ReadsComplete(*this, frame))
            return false;
    }
    return true;
}

void DevToolsPage::PruneFrameStates(const FrameList& list, bool keepListed)
{
    if (connectionKey == 0)
        return;
    std::set<std::string, std::less<>> listedIds;
    std::set<std::string, std::less<>> listedKeys;
    if (keepListed) {
        for (const FrameRecord& frame : list) {
            listedIds.emplace(KeyFirstPart(frame.frameKey));
            listedKeys.insert(frame.frameKey);
        }
    }
    std::set<std::string, std::less<>> dropped;
    // insert().second is true only the first time an id is seen, so a frame with several states is
    // forgotten once.
    for (const FrameLoadState& state : FrameLoadStatesOf(connectionKey))
        if (!listedIds.contains(state.frameId) && dropped.insert(state.frameId).second)
            ForgetFrameLoadStates(connectionKey, state.frameId);
    dropped.clear();
    for (const ExecutionContextEntry& entry : ExecutionContextsOf(connectionKey)) {
        const std::string frameId(KeyFirstPart(entry.frameKey));
        // Contexts are compared by the whole key, session included, so an entry whose id is listed
        // under another session still leads to this call, which passes the id alone.
        if (!listedKeys.contains(entry.frameKey) && dropped.insert(frameId).second)
            ForgetFrameContexts(connectionKey, frameId);
    }
}

bool DevToolsPage::IsFrameLoadComplete(int index)
{
    FrameList list;
    GetFrameList(list);
    return IsFrameReady(PickFrame(list, index));
}

bool DevToolsPage::IsFrameLoadCompleteByMatch(std::string_view urlPart, std::string_view namePart)
{
    // Two empty parts can match nothing, so the answer is given before any frame is fetched and
    // the stored frames stay as they are.
    if (urlPart.empty() && namePart.empty())
        return false;
    FrameList list;
    GetFrameList(list);
    return IsFrameReady(MatchFrame(list, urlPart, namePart));
}

std::string DevToolsPage::GetFrameContextKey(int index)
{
    FrameList list;
    GetFrameList(list);
    const FrameRecord* frame = PickFrame(list, index);
    // An empty key can mean either that the index is out of range or that the frame has no known
    // context yet.
    return frame != nullptr ? frame->contextKey : std::string();
}

std::string DevToolsPage::GetFrameContextKeyByMatch(std::string_view urlPart, std::string_view namePart)
{
    FrameList list;
    GetFrameList(list);
    const FrameRecord* frame = MatchFrame(list, urlPart, namePart);
    return frame != nullptr ? frame->contextKey : std::string();
}

}  // namespace korvex::devtools
