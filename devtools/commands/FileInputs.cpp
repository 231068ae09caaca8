/*
 * Finds a file input through the browser's DOM search and gives it a list of paths, in four
 * commands whose replies are checked one by one. All four go to the same session, and each step
 * feeds the next: document, search id, node id, files. The first failure ends the chain with
 * false.
 */
#include "devtools/commands/FileInputs.h"

#include "devtools/cdp/ConnectionLists.h"
#include "devtools/page/DevToolsPage.h"

namespace korvex::devtools {

namespace {

bool Run(DevToolsPage& page, PageCommand& command, std::string_view sessionId, json::JsonDocument& reply)
{
    command.SetSessionId(sessionId);
    return ParseReply(page.RunCommand(command), reply);
}

}  // namespace

bool SetFileInputFiles(DevToolsPage& page, const std::vector<std::string>& files, std::string_view selector, int index,
                       std::string_view contextKey)
{
    if (index < 0)
        return false;
    const std::string_view sessionId = KeySessionPart(contextKey);
    json::JsonDocument reply;
    // This has to come first: the browser hands out node ids only for a document that was
    // requested.
    PageCommand document("DOM.getDocument");
    if (!Run(page, document, sessionId, reply))
        return false;
    PageCommand search("DOM.performSearch");
    search.Params().Key("query");
    search.Params().String(selector);
    if (!Run(page, search, sessionId, reply))
        return false;
    const std::string searchId = TextAt(reply, "/result/searchId");
    // Index 2 needs at least three matches, so a resultCount of 2 stops here.
    if (searchId.empty() || Int64At(reply, "/result/resultCount") <= index)
        return false;
    PageCommand results("DOM.getSearchResults");
    json::JsonWriter& r = results.Params();
    r.Key("searchId");
    r.String(searchId);
    // The range is half open: index 2 asks for [2, 3), and that one node comes back as nodeIds/0.
    r.Key("fromIndex");
    r.Int(index);
    r.Key("toIndex");
    r.Int(index + 1);
    if (!Run(page, results, sessionId, reply))
        return false;
    const std::int64_t nodeId = Int64At(reply, "/result/nodeIds/0");
    if (nodeId <= 0)
        return false;
    PageCommand set("DOM.setFileInputFiles");
    json::JsonWriter& w = set.Params();
    w.Key("nodeId");
    w.Int64(nodeId);
    w.Key("files");
    w.StartArray();
    for (const std::string& file : files)
        w.String(file);
    w.EndArray();
    return Run(page, set, sessionId, reply);
}

}  // namespace korvex::devtools
