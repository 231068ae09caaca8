/*
 * Builds one flat list of a page's frames by merging the frame tree of the page's own session with
 * those of out-of-process frames, which are found in the HTTP target list and asked through their
 * own sessions. Parents are linked only once all the trees are in the list, since a parent may
 * come from another session's tree. GetFrameList then adds the execution contexts and stores a
 * copy of the result in the page's frames member.
 */
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/page/DevToolsEndpoints.h"
#include "devtools/page/DevToolsHttp.h"
#include "devtools/page/DevToolsPage.h"
#include "devtools/page/FrameTree.h"

#include <algorithm>

namespace korvex::devtools {

namespace {

bool IsCollected(const FrameList& list, std::string_view id)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const FrameRecord& record) { return KeyFirstPart(record.frameKey) == id; });
}

FrameRecord RecordOfTarget(const json::JsonValue& target)
{
    FrameRecord record;
    // A target entry gives no session, so the session part stays empty; GetSessionFrames later
    // looks the session up by this id.
    record.frameKey = JoinKey(target.FindMember("id").GetString(), {});
    record.mimeType = "iframe";
    record.name = target.FindMember("title").GetString();
    record.url = target.FindMember("url").GetString();
    record.parentKey = target.FindMember("parentId").GetString();
    return record;
}

}  // namespace

bool DevToolsPage::GetFrames(FrameList& list)
{
    list.clear();
    PageCommand command("Page.getFrameTree");
    json::JsonDocument reply;
    if (!ParseReply(RunCommand(command), reply) || !AppendFrameTree(reply, {}, list)) {
        list.clear();
        return false;
    }
    // Out-of-process frames are missing from the page's own tree; each has its own session.
    FrameList children;
    ListChildFrameTargets(children);
    for (const FrameRecord& child : children) {
        FrameList sessionFrames;
        // A child without a known session or a usable reply is skipped and the result stays true,
        // so the list can lack the frames of that child.
        if (GetSessionFrames(sessionFrames, child))
            list.insert(list.end(), sessionFrames.begin(), sessionFrames.end());
    }
    LinkParentKeys(list);
    return true;
}

bool DevToolsPage::GetSessionFrames(FrameList& list, const FrameRecord& childFrame)
{
    list.clear();
    // The target id serves as the frame id here: it is the part RecordOfTarget put into the key.
    const std::string sessionId = SessionOfFrame(connectionKey, KeyFirstPart(childFrame.frameKey));
    if (sessionId.empty())
        return false;
    PageCommand command("Page.getFrameTree");
    command.SetSessionId(sessionId);
    json::JsonDocument reply;
    if (!ParseReply(RunCommand(command), reply) || !AppendFrameTree(reply, sessionId, list)) {
        list.clear();
        return false;
    }
    return true;
}

int DevToolsPage::ListChildFrameTargets(FrameList& list) const
{
    list.clear();
    json::JsonDocument targets;
    if (listUrl.empty() || targetId.empty() || !ParseTargets(DevToolsHttpGet(listUrl), targets))
        return 0;
    const auto isFrameOf = [&](const json::JsonValue& target, auto&& parentMatches) {
        // The list is captured by reference, so each frame added changes this test at once. A
        // target is therefore taken only once, and the passes below end even if targets name each
        // other as parents.
        return target.FindMember("type").GetString() == "iframe" &&
               parentMatches(target.FindMember("parentId").GetString()) &&
               !IsCollected(list, target.FindMember("id").GetString());
    };
    for (std::size_t i = 0; i < targets.GetSize(); ++i) {
        const json::JsonValue target = targets.GetAt(i);
        if (isFrameOf(target, [&](const std::string& parentId) { return parentId == targetId; }))
            list.push_back(RecordOfTarget(target));
    }
    // Frames nested in those frames, pass after pass, until a pass finds nothing new.
    for (bool added = !list.empty(); added;) {
        // With targets in the order C (parent B), B (parent A), A (parent is the page), the loop
        // above takes A, the first pass takes B, the second takes C, and the third adds nothing
        // and ends the search.
        added = false;
        for (std::size_t i = 0; i < targets.GetSize(); ++i) {
            const json::JsonValue target = targets.GetAt(i);
            if (isFrameOf(target, [&](const std::string& parentId) { return IsCollected(list, parentId); })) {
                list.push_back(RecordOfTarget(target));
                added = true;
            }
        }
    }
    return static_cast<int>(list.size());
}

void DevToolsPage::FillFrameContexts(FrameList& list) const
{
    for (const ExecutionContextEntry& entry : ExecutionContextsOf(connectionKey)) {
        const std::string_view frameId = KeyFirstPart(entry.frameKey);
        for (FrameRecord& frame : list) {
            if (KeyFirstPart(frame.frameKey) == frameId) {
                // Entries are matched by frame id alone and each match overwrites the one before,
                // so the last entry for a frame decides its context.
                frame.contextKey = entry.contextKey;
                break;
            }
        }
    }
}

int DevToolsPage::GetFrameList(FrameList& list)
{
    if (GetFrames(list))
        FillFrameContexts(list);
    // A failed GetFrames has emptied the list, so the stored frames are emptied too and the result
    // is 0.
    frames = list;
    return static_cast<int>(list.size());
}

FrameRecord DevToolsPage::GetMainFrame()
{
    PageCommand command("Page.getFrameTree");
    json::JsonDocument reply;
    if (!ParseReply(RunCommand(command), reply))
        return {};
    const json::JsonValue frame = reply.GetValueByPointer("/result/frameTree/frame");
    return frame.IsObject() ? RecordOfFrame(frame, {}, true) : FrameRecord{};
}

int DevToolsPage::ListChildSessions(std::vector<std::string>& sessionIds) const
{
    sessionIds.clear();
    // Every prepared page or frame session (also one still paused before it runs). A child not yet
    // prepared gets the recorded settings from their replay, which page-wide operations wait for.
    for (const ChildSession& child : PreparedChildSessions(connectionKey))
        sessionIds.push_back(child.sessionId);
    return static_cast<int>(sessionIds.size());
}

}  // namespace korvex::devtools
