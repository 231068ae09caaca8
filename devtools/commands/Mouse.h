#pragma once

#include <optional>
#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

// Mouse input at page coordinates (CSS pixels from the viewport's top left). Every operation
// queues its events without waiting for the browser's answer; true means queued.

enum class MouseButton { None = 0, Left = 1, Middle = 2, Right = 3 };

struct MouseEventOptions {
    std::optional<int> modifiers{};
    std::optional<MouseButton> button{};
    std::optional<int> clickCount{};
    std::optional<double> deltaX{};
    std::optional<double> deltaY{};
};

// "Input.dispatchMouseEvent" of `type` ("mousePressed", "mouseReleased", "mouseMoved",
// "mouseWheel"), with each option that is given.
bool MouseEvent(DevToolsPage& page, std::string_view type, double x, double y, const MouseEventOptions& options = {});
bool MouseDown(DevToolsPage& page, double x, double y, MouseButton button = MouseButton::Left);
bool MouseUp(DevToolsPage& page, double x, double y, MouseButton button = MouseButton::Left);
bool MouseMove(DevToolsPage& page, double x, double y);
bool MouseWheel(DevToolsPage& page, double x, double y, double deltaX = 0, double deltaY = 0);
bool MouseClick(DevToolsPage& page, double x, double y, MouseButton button = MouseButton::Left);

}  // namespace korvex::devtools
