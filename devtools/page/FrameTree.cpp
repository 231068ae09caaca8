/*
 * Turns a frame tree reply into flat records and links them to their parents. AppendFrameTree adds
 * the top frame, then walks the rest recursively, giving each key the session the reply came from.
 * LinkParentKeys belongs after the trees of all sessions are merged, since it finds only parents
 * already in the list.
 */
#include "devtools/page/FrameTree.h"

#include "devtools/cdp/ConnectionLists.h"

namespace korvex::devtools {

namespace {

// Frames nest only as deep as the browser lets pages nest them; a deeper tree is cut off here so
// that a hostile page cannot exhaust the stack.
constexpr int kMaxFrameDepth = 64;

void AppendChildren(const json::JsonValue& node, std::string_view sessionId, int depth, FrameList& list)
{
    const json::JsonValue children = node.FindMember("childFrames");
    // The top frame's children are read at depth 0 and depth 64 still passes, so up to 65 levels
    // below the top are kept.
    if (depth > kMaxFrameDepth || !children.IsArray())
        return;
    for (std::size_t i = 0; i < children.GetSize(); ++i) {
        const json::JsonValue child = children.GetAt(i);
        // Recursing before appending puts descendants first: for a top T with children A and B,
        // where A holds C, the list becomes T, C, A, B.
        AppendChildren(child, sessionId, depth + 1, list);
        const json::JsonValue frame = child.FindMember("frame");
        if (frame.HasHandle())
            list.push_back(RecordOfFrame(frame, sessionId, false));
    }
}

}  // namespace

FrameRecord RecordOfFrame(const json::JsonValue& frame, std::string_view sessionId, bool isTop)
{
    FrameRecord record;
    record.frameKey = JoinKey(frame.FindMember("id").GetString(), sessionId);
    record.mimeType = frame.FindMember("mimeType").GetString();
    record.name = frame.FindMember("name").GetString();
    record.url = frame.FindMember("url").GetString();
    const std::string parentId = frame.FindMember("parentId").GetString();
    // For the top frame of a child session the joined session is provisional, as its parent may
    // live in another one; LinkParentKeys puts the parent's real key in place.
    if (isTop && sessionId.empty())
        record.parentKey = parentId;
    else if (!parentId.empty())
        record.parentKey = JoinKey(parentId, sessionId);
    return record;
}

bool AppendFrameTree(const json::JsonDocument& reply, std::string_view sessionId, FrameList& list)
{
    const json::JsonValue tree = reply.GetValueByPointer("/result/frameTree");
    const json::JsonValue top = tree.FindMember("frame");
    if (!top.IsObject())
        return false;
    list.push_back(RecordOfFrame(top, sessionId, true));
    AppendChildren(tree, sessionId, 0, list);
    return true;
}

void LinkParentKeys(FrameList& list)
{
    for (FrameRecord& record : list) {
        if (record.parentKey.empty())
            continue;
        const std::string_view parentId = KeyFirstPart(record.parentKey);
        // If no listed frame has the parent's id, parentKey keeps its value.
        for (const FrameRecord& candidate : list) {
            if (KeyFirstPart(candidate.frameKey) == parentId) {
                record.parentKey = candidate.frameKey;
                break;
            }
        }
    }
}

}  // namespace korvex::devtools
