#pragma once

#include "devtools/session/PageSession.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korvex::devtools {

// Why an initialisation gave no browser.
enum class BrowserStartFailure {
    None,
    NoBrowserAtPath,  // the path names no executable file
    NotStarted,       // the program or its profile folder could not be made to start
    ExitedAtStart,    // the program started but was gone within its first second
    PortNotDevTools,  // something else listens on the port: "/json/version" does not answer as a browser
    NoPage,           // the browser showed no page target, or the page did not load in time
    Stopped,          // the calling thread was asked to stop (the window is closing)
};

// The steps of an initialisation, for a display: starting the browser's program, then connecting
// to it (also the first step when a browser listens already).
enum class BrowserStartStep { Starting, Connecting };
using BrowserStepSink = std::function<void(BrowserStartStep)>;

// How long an initialisation waits for the browser to answer and for its tab to load.
inline constexpr int kInitialPageTimeoutMs = 60'000;

struct BrowserStartReport {
    BrowserStartFailure failure = BrowserStartFailure::None;
    std::string detail;  // for the log: what was tried and what happened
};

// Gives the program a browser on `port`: attaches to the one already listening there, or starts
// `chromePath` with its own profile folder under `runDirectory` ("缓存数据/<port>"), then opens a tab
// of the program's own and waits for it to load; that tab becomes the current page (one the
// session opened before is kept while it is still there). The browser must answer and the tab
// load within kInitialPageTimeoutMs. Returns the browser's process id, 0 on failure, and says why
// in `report` when one is given; `step` hears of every step as it begins. Something listening on
// the port is attached to only when it answers as a browser. The browser the program starts is
// never closed by it.
int InitialiseBrowser(PageSession& session, const std::string& chromePath, int port,
                      const std::filesystem::path& runDirectory, const std::vector<std::string>& extraArguments,
                      BrowserStartReport* report = nullptr, const BrowserStepSink& step = {});

}  // namespace korvex::devtools
