#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

// The browser window that shows the page, and the page's connection.

// The id of the window showing the page's target; 0 on failure.
std::int64_t GetWindowForTarget(DevToolsPage& page);

struct WindowBounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::string windowState;  // "normal", "minimized", "maximized", "fullscreen"
};

// windowId 0: the page's own window.
bool GetWindowBounds(DevToolsPage& page, WindowBounds& bounds, std::int64_t windowId = 0);
bool SetWindowBounds(DevToolsPage& page, int left, int top, int width, int height, std::int64_t windowId = 0);
// The browser refuses a state together with a size; this sets the state alone.
bool SetWindowState(DevToolsPage& page, std::string_view state, std::int64_t windowId = 0);
bool BringToFront(DevToolsPage& page);
// Asks the browser to close, with every tab of it.
bool CloseBrowserCommand(DevToolsPage& page);

enum class PageConnectionState { None = 0, Closed = 1, Open = 2 };
// None while the page object has no connection, Open while it is alive, Closed afterwards.
PageConnectionState ConnectionState(const DevToolsPage& page);
// Ends the page's connection at once; false when it has none.
bool CloseConnectionNow(DevToolsPage& page);

}  // namespace korvex::devtools
