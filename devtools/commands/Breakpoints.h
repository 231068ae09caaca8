#pragma once

#include <string>
#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

// Where a breakpoint goes: a script by URL (or by a regular expression over URLs) and a line.
struct BreakpointLocation {
    std::string url{};  // the URL, or the source of a regular expression when isRegex
    bool isRegex = false;
    int lineNumber = 0;  // from 0
    int columnNumber = 0;
    std::string condition{};  // JavaScript; empty: always
    std::string label{};      // handed to the debugger-paused handler when it is hit
};

// Sets the breakpoint in the page and in every frame, and in frames attached later. A pause at it
// is reported to the debugger-paused handler (HandlerRegistrations.h) and then resumed. Needs the
// automation layer with the debugger on and breakpoints active. Returns the browser's breakpoint
// id, empty when the page refused it.
std::string SetBreakpointByUrl(DevToolsPage& page, const BreakpointLocation& location);

// Removes the breakpoint from the page and every frame; frames attached later no longer get it.
bool RemoveBreakpoint(DevToolsPage& page, std::string_view breakpointId);

// Whether the page and its frames stop at their breakpoints. A page starts with them inactive.
bool SetBreakpointsActive(DevToolsPage& page, bool active);

}  // namespace korvex::devtools
