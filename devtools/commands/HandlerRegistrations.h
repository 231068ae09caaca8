#pragma once

#include "devtools/cdp/EventHandlers.h"

#include <string>

namespace korvex::devtools {

class DevToolsPage;

// The handlers of the page's events, one of each kind per connection: registering again replaces
// the earlier handler (and its tag), an empty handler removes it, and they all go when the
// connection is released. Each handler gets the tag given here with every event; handlers run on
// the connection's event queue, one event at a time. False when the page cannot connect. Request
// interception registers its handler with SetInterceptionHandler (interception/Interception.h).
bool SetConsoleHandler(DevToolsPage& page, ConsoleHandler handler, std::string tag);
bool SetDialogOpeningHandler(DevToolsPage& page, DialogOpeningHandler handler, std::string tag);
bool SetDialogClosedHandler(DevToolsPage& page, DialogClosedHandler handler, std::string tag);
bool SetDownloadHandler(DevToolsPage& page, DownloadHandler handler, std::string tag);
bool SetFrameStoppedHandler(DevToolsPage& page, FrameStoppedHandler handler, std::string tag);
bool SetDebuggerPausedHandler(DevToolsPage& page, DebuggerPausedHandler handler, std::string tag);
bool SetFileChooserHandler(DevToolsPage& page, FileChooserHandler handler, std::string tag);
// The tags are the records' own.
bool SetWebSocketEventHandlers(DevToolsPage& page, WebSocketEventHandlers handlers);
bool SetNetworkEventHandlers(DevToolsPage& page, NetworkEventHandlers handlers);

}  // namespace korvex::devtools
