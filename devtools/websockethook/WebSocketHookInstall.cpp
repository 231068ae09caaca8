/*
 * Adds and removes the hook script, with page.webSocketHookId as the only record of whether it is
 * installed; both functions need a connection first, even when nothing is left to do.
 */
#include "devtools/websockethook/WebSocketHookInstall.h"

#include "devtools/commands/NewDocumentScripts.h"
#include "devtools/page/DevToolsPage.h"
#include "devtools/websockethook/WebSocketHookScript.h"

namespace korvex::devtools {

bool InstallWebSocketHook(DevToolsPage& page)
{
    if (!page.EnsureConnected())
        return false;
    if (!page.webSocketHookId.empty())
        return true;
    page.webSocketHookId = AddScriptOnNewDocument(page, WebSocketHookScript());
    return !page.webSocketHookId.empty();
}

bool RemoveWebSocketHook(DevToolsPage& page)
{
    if (!page.EnsureConnected())
        return false;
    if (page.webSocketHookId.empty())
        return true;
    if (!RemoveScriptOnNewDocument(page, page.webSocketHookId))
        return false;
    // Reached only after a successful removal; a failed one keeps the id for another try.
    page.webSocketHookId.clear();
    return true;
}

}  // namespace korvex::devtools
