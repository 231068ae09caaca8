/*
 * Reads and changes the browser window around a page and reports on the page's connection. The
 * window operations run commands and wait for their replies; a window id of 0 is first resolved
 * through GetWindowForTarget. The connection functions at the end send no command and work on
 * page.connectionId alone.
 */
#include "devtools/commands/WindowAndConnection.h"

#include "devtools/page/DevToolsPage.h"

#include <utility>

namespace korvex::devtools {

namespace {

// An id of 0 costs one more round trip, so callers making several window calls can fetch the id
// once and pass it in.
std::int64_t WindowOf(DevToolsPage& page, std::int64_t windowId)
{
    return windowId != 0 ? windowId : GetWindowForTarget(page);
}

// "Browser.setWindowBounds" of the window with the "bounds" members `writeBounds` writes.
template <typename WriteBounds>
bool SendBounds(DevToolsPage& page, std::int64_t windowId, WriteBounds writeBounds)
{
    PageCommand command("Browser.setWindowBounds");
    json::JsonWriter& w = command.Params();
    w.Key("windowId");
    // The lookup may run a whole command while this one is half written; the two do not mix
    // because each has its own PageCommand.
    w.Int64(WindowOf(page, windowId));
    w.Key("bounds");
    w.StartObject();
    writeBounds(w);
    w.EndObject();
    return ReplySucceeded(page.RunCommand(command));
}

}  // namespace

std::int64_t GetWindowForTarget(DevToolsPage& page)
{
    PageCommand command("Browser.getWindowForTarget");
    command.Params().Key("targetId");
    command.Params().String(page.targetId);
    json::JsonDocument reply;
    return ParseReply(page.RunCommand(command), reply) ? Int64At(reply, "/result/windowId") : 0;
}

bool GetWindowBounds(DevToolsPage& page, WindowBounds& bounds, std::int64_t windowId)
{
    PageCommand command("Browser.getWindowBounds");
    command.Params().Key("windowId");
    command.Params().Int64(WindowOf(page, windowId));
    json::JsonDocument reply;
    if (!ParseReply(page.RunCommand(command), reply))
        return false;
    // The fields are written only after a good reply, so a failed call leaves the caller's struct
    // as it was.
    bounds.left = static_cast<int>(Int64At(reply, "/result/bounds/left"));
    bounds.top = static_cast<int>(Int64At(reply, "/result/bounds/top"));
    bounds.width = static_cast<int>(Int64At(reply, "/result/bounds/width"));
    bounds.height = static_cast<int>(Int64At(reply, "/result/bounds/height"));
    bounds.windowState = TextAt(reply, "/result/bounds/windowState");
    return true;
}

bool SetWindowBounds(DevToolsPage& page, int left, int top, int width, int height, std::int64_t windowId)
{
    // Only the size and position go out here. A minimized, maximized or fullscreen window has to
    // be set to "normal" with SetWindowState first, or the browser refuses the new bounds.
    return SendBounds(page, windowId, [&](json::JsonWriter& w) {
        const std::pair<std::string_view, int> members[] = {
            {"left", left}, {"top", top}, {"width", width}, {"height", height}};
        for (const auto& [name, value] : members) {
            w.Key(name);
            w.Int(value);
        }
    });
}

bool SetWindowState(DevToolsPage& page, std::string_view state, std::int64_t windowId)
{
    return SendBounds(page, windowId, [&](json::JsonWriter& w) {
        w.Key("windowState");
        w.String(state);
    });
}

bool BringToFront(DevToolsPage& page)
{
    return ReplySucceeded(page.RunLiteral(R"({"method":"Page.bringToFront"})"));
}

bool CloseBrowserCommand(DevToolsPage& page)
{
    return ReplySucceeded(page.RunLiteral(R"({"method":"Browser.close"})"));
}

PageConnectionState ConnectionState(const DevToolsPage& page)
{
    // Zero and negative ids mean that there is no connection, so the liveness check is skipped for
    // them. This only looks at the state and does not try to connect.
    if (page.connectionId <= 0)
        return PageConnectionState::None;
    return IsConnectionAlive(page.connectionId) ? PageConnectionState::Open : PageConnectionState::Closed;
}

bool CloseConnectionNow(DevToolsPage& page)
{
    // The id test comes first so that DropConnection is not called when there is no connection to
    // drop.
    return page.connectionId > 0 && DropConnection(page.connectionId);
}

}  // namespace korvex::devtools
