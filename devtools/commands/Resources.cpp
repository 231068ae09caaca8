/*
 * Collects the resources of the page's frames into one flat list. GetResourceTree asks the page's
 * own session first and then each child session, and each answer is parsed and walked with an
 * explicit stack that appends to the same vector. Only a failure of the first request makes the
 * result false.
 */
#include "devtools/commands/Resources.h"

#include "devtools/cdp/ConnectionLists.h"
#include "devtools/page/DevToolsPage.h"

namespace korvex::devtools {

namespace {

// Walks a "Page.getResourceTree" reply without recursion: a tree as deep as the browser sends is
// still walked with a list of its own.
void AppendResources(const json::JsonDocument& reply, const std::string& sessionId, std::vector<PageResource>& resources)
{
    std::vector<json::JsonValue> pending{reply.GetValueByPointer("/result/frameTree")};
    while (!pending.empty()) {
        // Taken out before pop_back, because the pushes below can also reallocate the vector.
        const json::JsonValue node = pending.back();
        pending.pop_back();
        if (!node.IsObject())
            continue;
        // The session id goes into the key so that GetResourceContent can later send its request
        // to the session that owns the frame.
        const std::string frameKey = JoinKey(node.FindMember("frame").FindMember("id").GetString(), sessionId);
        const json::JsonValue list = node.FindMember("resources");
        for (std::size_t i = 0; i < list.GetSize(); ++i) {
            const json::JsonValue item = list.GetAt(i);
            resources.push_back(PageResource{frameKey, item.FindMember("url").GetString(),
                                             item.FindMember("type").GetString(), item.FindMember("mimeType").GetString(),
                                             item.FindMember("contentSize").GetDouble()});
        }
        const json::JsonValue children = node.FindMember("childFrames");
        // Pushed last to first so the first child is popped first: for children A and B, A's whole
        // subtree is listed before B. The test before the decrement keeps the unsigned index from
        // wrapping when there are no children.
        for (std::size_t i = children.GetSize(); i-- > 0;)
            pending.push_back(children.GetAt(i));
    }
}

bool AppendSessionResources(DevToolsPage& page, const std::string& sessionId, std::vector<PageResource>& resources)
{
    PageCommand command("Page.getResourceTree");
    command.SetSessionId(sessionId);
    json::JsonDocument reply;
    if (!ParseReply(page.RunCommand(command), reply))
        return false;
    AppendResources(reply, sessionId, resources);
    return true;
}

}  // namespace

bool GetResourceTree(DevToolsPage& page, std::vector<PageResource>& resources)
{
    resources.clear();
    if (!AppendSessionResources(page, {}, resources))
        return false;
    // The page's own tree leaves out-of-process frames out; each answers in its own session.
    std::vector<std::string> sessions;
    page.ListChildSessions(sessions);
    // A child session that fails adds nothing and leaves the result true, so the list can be
    // incomplete.
    for (const std::string& sessionId : sessions)
        AppendSessionResources(page, sessionId, resources);
    return true;
}

}  // namespace korvex::devtools
