/*
 * Each setter makes sure the page is connected and then files the handler under the connection's
 * key, with the function of the same name that takes a key. RegisterOnConnection holds the order
 * they share: connect first, read the key afterwards. When the page cannot connect, nothing is
 * registered and the setter returns false.
 */
#include "devtools/commands/HandlerRegistrations.h"

#include "devtools/page/DevToolsPage.h"

namespace korvex::devtools {

namespace {

// Registers for the page's connection once the page is connected.
template <typename Register>
bool RegisterOnConnection(DevToolsPage& page, Register registerHandler)
{
    if (!page.EnsureConnected())
        return false;
    // The key is read after EnsureConnected has succeeded, so the handler is filed under the
    // connection now in place. The lambdas passed in return nothing, so true means that the page
    // was connected and the registration was called.
    registerHandler(page.connectionKey);
    return true;
}

}  // namespace

bool SetConsoleHandler(DevToolsPage& page, ConsoleHandler handler, std::string tag)
{
    // The lambda captures by reference and moves from the parameters, which relies on
    // RegisterOnConnection calling it at most once and before it returns. The setters below depend
    // on the same.
    return RegisterOnConnection(page, [&](ConnectionKey key) { devtools::SetConsoleHandler(key, std::move(handler), std::move(tag)); });
}

bool SetDialogOpeningHandler(DevToolsPage& page, DialogOpeningHandler handler, std::string tag)
{
    return RegisterOnConnection(page, [&](ConnectionKey key) { devtools::SetDialogOpeningHandler(key, std::move(handler), std::move(tag)); });
}

bool SetDialogClosedHandler(DevToolsPage& page, DialogClosedHandler handler, std::string tag)
{
    return RegisterOnConnection(page, [&](ConnectionKey key) { devtools::SetDialogClosedHandler(key, std::move(handler), std::move(tag)); });
}

bool SetDownloadHandler(DevToolsPage& page, DownloadHandler handler, std::string tag)
{
    return RegisterOnConnection(page, [&](ConnectionKey key) { devtools::SetDownloadHandler(key, std::move(handler), std::move(tag)); });
}

bool SetFrameStoppedHandler(DevToolsPage& page, FrameStoppedHandler handler, std::string tag)
{
    return RegisterOnConnection(page, [&](ConnectionKey key) { devtools::SetFrameStoppedHandler(key, std::move(handler), std::move(tag)); });
}

bool SetDebuggerPausedHandler(DevToolsPage& page, DebuggerPausedHandler handler, std::string tag)
{
    return RegisterOnConnection(page, [&](ConnectionKey key) { devtools::SetDebuggerPausedHandler(key, std::move(handler), std::move(tag)); });
}

bool SetFileChooserHandler(DevToolsPage& page, FileChooserHandler handler, std::string tag)
{
    return RegisterOnConnection(page, [&](ConnectionKey key) { devtools::SetFileChooserHandler(key, std::move(handler), std::move(tag)); });
}

bool SetWebSocketEventHandlers(DevToolsPage& page, WebSocketEventHandlers handlers)
{
    return RegisterOnConnection(page, [&](ConnectionKey key) { devtools::SetWebSocketEventHandlers(key, std::move(handlers)); });
}

bool SetNetworkEventHandlers(DevToolsPage& page, NetworkEventHandlers handlers)
{
    return RegisterOnConnection(page, [&](ConnectionKey key) { devtools::SetNetworkEventHandlers(key, std::move(handlers)); });
}

}  // namespace korvex::devtools
