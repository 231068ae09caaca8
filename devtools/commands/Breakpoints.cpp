/*
 * Sets, removes and switches breakpoints in a page and its frames, with each command going out
 * through SendPageWide. Setting one records both a session setting and a breakpoint from the
 * page's reply, then one more breakpoint record for each frame that answers with an id. The id the
 * page returned ties these together: it is what the caller gets, and removal uses it to find the
 * records and to name the breakpoint to the browser.
 */
#include "devtools/commands/Breakpoints.h"

#include "devtools/cdp/ConnectionLists.h"
#include "devtools/page/DevToolsPage.h"
#include "devtools/page/PageCommand.h"
#include "devtools/page/PageWide.h"

namespace korvex::devtools {

std::string SetBreakpointByUrl(DevToolsPage& page, const BreakpointLocation& location)
{
    SessionSetting breakpoint;
    breakpoint.kind = kBreakpointByUrl;
    breakpoint.flag = location.isRegex;
    breakpoint.texts = {location.url, location.condition, location.label, {}};
    breakpoint.numbers = {static_cast<double>(location.lineNumber), static_cast<double>(location.columnNumber)};
    PageWideSteps steps;
    steps.childrenNeedPage = true;
    // Both callbacks refer to the local breakpoint, so they may run only during the SendPageWide
    // call below. The page's callback fills in the id that the frames' callback and the final
    // return read.
    steps.whenPageAccepted = [&page, &breakpoint](const json::JsonDocument& reply) {
        breakpoint.breakpointId = TextAt(reply, "/result/breakpointId");
        if (breakpoint.breakpointId.empty())
            return;
        // Set before recording, because RemoveBreakpoint looks the records up by this same
        // connection key.
        breakpoint.connectionKey = page.connectionKey;
        RecordSessionSetting(breakpoint);
        RecordBreakpoint(BreakpointOf(breakpoint, breakpoint.breakpointId, {}));
    };
    steps.whenChildAccepted = [&breakpoint](const ChildSession& child, const json::JsonDocument& reply) {
        std::string breakpointId = TextAt(reply, "/result/breakpointId");
        // A frame has its own id for the breakpoint, but its record is built from the page's, so
        // nothing is recorded while the page's id is empty.
        if (!breakpointId.empty() && !breakpoint.breakpointId.empty())
            RecordBreakpoint(BreakpointOf(breakpoint, std::move(breakpointId), child.sessionId));
    };
    if (!SendPageWide(page, SettingSender(page, breakpoint), steps))
        return {};
    return breakpoint.breakpointId;
}

bool RemoveBreakpoint(DevToolsPage& page, std::string_view breakpointId)
{
    if (breakpointId.empty())
        return false;
    const std::string id(breakpointId);
    PageWideSteps steps;
    // The records are dropped without waiting for the browser's answer, so a refused removal does
    // not bring them back.
    steps.beforeSending = [&page, &id] {
        ForgetSessionSettings(page.connectionKey, kBreakpointByUrl,
                              [&id](const SessionSetting& entry) { return entry.breakpointId == id; });
        ForgetBreakpoint(page.connectionKey, id);
    };
    return SendPageWide(page,
                        {"Debugger.removeBreakpoint",
                         [&id](json::JsonWriter& w) {
                             w.Key("breakpointId");
                             w.String(id);
                         }},
                        steps);
}

bool SetBreakpointsActive(DevToolsPage& page, bool active)
{
    return SendPageWide(page, {"Debugger.setBreakpointsActive", [active](json::JsonWriter& w) {
                                   w.Key("active");
                                   w.Bool(active);
                               }});
}

}  // namespace korvex::devtools
