/*
 * The mouse operations all end in MouseEvent, which writes one Input.dispatchMouseEvent command
 * and queues it. The wrappers choose the event type and the options, and a click is a press and a
 * release at the same point, queued in that order.
 */
#include "devtools/commands/Mouse.h"

#include "devtools/page/DevToolsPage.h"

namespace korvex::devtools {

namespace {

std::string_view ButtonName(MouseButton button)
{
    switch (button) {
    case MouseButton::Left:
        return "left";
    case MouseButton::Middle:
        return "middle";
    case MouseButton::Right:
        return "right";
    case MouseButton::None:
        break;
    }
    return "none";
}

}  // namespace

bool MouseEvent(DevToolsPage& page, std::string_view type, double x, double y, const MouseEventOptions& options)
{
    PageCommand command("Input.dispatchMouseEvent");
    json::JsonWriter& w = command.Params();
    w.Key("type");
    w.String(type);
    w.Key("x");
    w.Double(x);
    w.Key("y");
    w.Double(y);
    // An option that is not set is left out, and the browser's default applies. One that is set is
    // written even when it is zero.
    if (options.modifiers) {
        w.Key("modifiers");
        w.Int(*options.modifiers);
    }
    if (options.button) {
        w.Key("button");
        w.String(ButtonName(*options.button));
    }
    if (options.clickCount) {
        w.Key("clickCount");
        w.Int(*options.clickCount);
    }
    if (options.deltaX) {
        w.Key("deltaX");
        w.Double(*options.deltaX);
    }
    if (options.deltaY) {
        w.Key("deltaY");
        w.Double(*options.deltaY);
    }
    return page.PostCommand(command);
}

bool MouseDown(DevToolsPage& page, double x, double y, MouseButton button)
{
    // The browser's default clickCount is 0; a press and a release that both carry 1 make a single
    // click.
    return MouseEvent(page, "mousePressed", x, y, {.button = button, .clickCount = 1});
}

bool MouseUp(DevToolsPage& page, double x, double y, MouseButton button)
{
    return MouseEvent(page, "mouseReleased", x, y, {.button = button, .clickCount = 1});
}

bool MouseMove(DevToolsPage& page, double x, double y)
{
    return MouseEvent(page, "mouseMoved", x, y);
}

bool MouseWheel(DevToolsPage& page, double x, double y, double deltaX, double deltaY)
{
    // Both deltas are set even when zero, because the browser refuses a wheel event that lacks
    // either.
    return MouseEvent(page, "mouseWheel", x, y, {.button = MouseButton::None, .deltaX = deltaX, .deltaY = deltaY});
}

bool MouseClick(DevToolsPage& page, double x, double y, MouseButton button)
{
    // If the press cannot be queued, no release is sent on its own.
    return MouseDown(page, x, y, button) && MouseUp(page, x, y, button);
}

}  // namespace korvex::devtools
