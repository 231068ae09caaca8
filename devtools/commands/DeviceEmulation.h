#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

// Screen, viewport, touch and processor emulation of a page. Each setting is sent to the page and
// to its frames, and recorded so that frames attached later get it too; the result is whether the
// page accepted it. The browser applies the metrics and the mouse-to-touch switch to the page
// only (a frame lays out in the page's emulated viewport); it refuses them on frame targets.

// Width and height below 1 leave the page's own size; screen sizes are sent when above 0.
bool SetDeviceMetrics(DevToolsPage& page, int width = 0, int height = 0, int screenWidth = 0, int screenHeight = 0,
                      bool mobile = false);

struct ScreenOrientation {
    std::string type{};  // "portraitPrimary", "landscapePrimary", ...
    int angle = 0;
};

struct Viewport {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double scale = 1;
};

// Every parameter of "Emulation.setDeviceMetricsOverride"; what is left out is not sent.
struct DeviceMetrics {
    bool mobile = false;
    int width = 0;  // below 1: the page's own
    int height = 0;
    double deviceScaleFactor = 0;  // 0: the browser's own
    std::optional<int> screenWidth{};
    std::optional<int> screenHeight{};
    std::optional<int> positionX{};
    std::optional<int> positionY{};
    std::optional<double> scale{};
    std::optional<ScreenOrientation> screenOrientation{};
    std::optional<Viewport> viewport{};
    std::optional<bool> dontSetVisibleSize{};
};
bool SetDeviceMetricsFull(DevToolsPage& page, const DeviceMetrics& metrics);

// The mobile switch alone, with the page's own sizes.
bool SetMobile(DevToolsPage& page, bool mobile);

// Forgets the recorded metrics, then removes the override from the page and its frames.
bool ClearDeviceMetrics(DevToolsPage& page);

// Touch events and navigator.maxTouchPoints (left out: the browser's own count).
bool SetTouchEmulation(DevToolsPage& page, bool enabled, std::optional<int> maxTouchPoints = std::nullopt);

// Mouse events become touch events. After switching it on, the browser stops answering mouse
// input on that tab; use touch input there instead.
bool SetEmitTouchEventsForMouse(DevToolsPage& page, bool enabled, std::string_view configuration = {});

// Slows the page's processor down by `rate` (1: no slow-down; rates below 1 count as 1).
bool SetCpuThrottlingRate(DevToolsPage& page, double rate);

}  // namespace korvex::devtools
