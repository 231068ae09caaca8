#pragma once

namespace korvex::devtools {

class DevToolsPage;

// Adds the hook script (WebSocketHookScript.h) to the page's new documents and frames, once per page
// object: the text AddScriptOnNewDocument returned is kept in page.webSocketHookId. Documents made
// before the install are not hooked. True when the hook is installed.
bool InstallWebSocketHook(DevToolsPage& page);

// Removes the hook script from new documents; webSocketHookId is cleared once the removal
// succeeded, so a later install adds it again. True without a hook to remove.
bool RemoveWebSocketHook(DevToolsPage& page);

}  // namespace korvex::devtools
