#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace korvex::devtools {

class DevToolsPage;

// Touch input at page coordinates. The page sees touch events only with touch emulation on
// (SetTouchEmulation, DeviceEmulation.h). Every operation queues its events without waiting for the
// browser's answer; true means queued.

struct TouchPoint {
    double x = 0;
    double y = 0;
    std::optional<double> radiusX{};
    std::optional<double> radiusY{};
    std::optional<double> rotationAngle{};
    std::optional<double> force{};
    std::optional<double> id{};
};

// "Input.dispatchTouchEvent" of `type` ("touchStart", "touchMove", "touchEnd", "touchCancel"); the
// points are left out (an empty list) for the last two.
bool TouchEvent(DevToolsPage& page, const std::vector<TouchPoint>& points, std::string_view type, int modifiers = 0,
                std::optional<double> timestamp = std::nullopt);
bool TouchStart(DevToolsPage& page, double x, double y);
bool TouchMove(DevToolsPage& page, double x, double y);
bool TouchEnd(DevToolsPage& page);
bool Tap(DevToolsPage& page, double x, double y);
// A finger put down at (x, y), moved in even steps to (x + dx, y + dy) within about `durationMs`,
// and lifted.
bool Swipe(DevToolsPage& page, double x, double y, double dx, double dy = 0, int durationMs = 200);

}  // namespace korvex::devtools
