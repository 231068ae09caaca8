/*
 * Turns touch gestures into queued "Input.dispatchTouchEvent" commands. TouchEvent writes the
 * command, and the other operations reach it with a single point or none. A gesture depends on the
 * order start, moves, end, so Tap and Swipe stop at the first event that cannot be queued.
 */
#include "devtools/commands/Touch.h"

#include "devtools/page/DevToolsPage.h"
#include "platform/core/Worker.h"

#include <algorithm>
#include <chrono>

namespace korvex::devtools {

namespace {

constexpr int kSwipeSteps = 10;

// An absent value writes no member at all, which leaves the browser's default in force; writing 0
// would be a real value.
void NumberIfGiven(json::JsonWriter& w, std::string_view name, const std::optional<double>& value)
{
    if (value) {
        w.Key(name);
        w.Double(*value);
    }
}

}  // namespace

bool TouchEvent(DevToolsPage& page, const std::vector<TouchPoint>& points, std::string_view type, int modifiers,
                std::optional<double> timestamp)
{
    const bool ending = type == "touchEnd" || type == "touchCancel";
    PageCommand command("Input.dispatchTouchEvent");
    json::JsonWriter& w = command.Params();
    w.Key("type");
    w.String(type);
    w.Key("touchPoints");
    w.StartArray();
    // The conditional yields a temporary vector, a copy of the points or an empty one, which lives
    // until the loop ends.
    for (const TouchPoint& point : ending ? std::vector<TouchPoint>{} : points) {
        w.StartObject();
        w.Key("x");
        w.Double(point.x);
        w.Key("y");
        w.Double(point.y);
        NumberIfGiven(w, "radiusX", point.radiusX);
        NumberIfGiven(w, "radiusY", point.radiusY);
        NumberIfGiven(w, "rotationAngle", point.rotationAngle);
        NumberIfGiven(w, "force", point.force);
        NumberIfGiven(w, "id", point.id);
        w.EndObject();
    }
    w.EndArray();
    w.Key("modifiers");
    w.Int(modifiers);
    NumberIfGiven(w, "timestamp", timestamp);
    return page.PostCommand(command);
}

bool TouchStart(DevToolsPage& page, double x, double y)
{
    return TouchEvent(page, {TouchPoint{x, y}}, "touchStart");
}

bool TouchMove(DevToolsPage& page, double x, double y)
{
    return TouchEvent(page, {TouchPoint{x, y}}, "touchMove");
}

bool TouchEnd(DevToolsPage& page)
{
    return TouchEvent(page, {}, "touchEnd");
}

bool Tap(DevToolsPage& page, double x, double y)
{
    return TouchStart(page, x, y) && TouchEnd(page);
}

bool Swipe(DevToolsPage& page, double x, double y, double dx, double dy, int durationMs)
{
    if (!TouchStart(page, x, y))
        return false;
    // Integer division: 200 ms gives 20 ms a step, 205 ms gives 20 too, and anything below 10 ms,
    // negative included, gives no pause.
    const auto step = std::chrono::milliseconds(std::max(0, durationMs) / kSwipeSteps);
    // Counting from 1 skips the start point, already touched, and ends on the target: dx = 50
    // moves to x + 5, x + 10, up to x + 50.
    for (int i = 1; i <= kSwipeSteps; ++i) {
        if (!platform::SleepUnlessStopped(step) || !TouchMove(page, x + dx * i / kSwipeSteps, y + dy * i / kSwipeSteps))
            return false;
    }
    return TouchEnd(page);
}

}  // namespace korvex::devtools
