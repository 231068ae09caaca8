#pragma once

#include "devtools/page/DevToolsBrowser.h"
#include "tests/devtools/support/HeadlessChromium.h"
#include "tests/devtools/support/LocalServer.h"

#include <functional>
#include <memory>
#include <string>

namespace korvex::devtools::testing {

// What the browser tests of one binary share: the automation layer started as the program starts
// it, a local server with the binary's fixture pages, and a headless Chromium.
class BrowserTestBed {
public:
    enum class Debugger { Off, On };

    // Starts the automation layer (with the debugger off, as the program starts it, unless a test of
    // breakpoints needs it), adds the fixture routes, then starts the server and the browser.
    explicit BrowserTestBed(const std::function<void(httplib::Server&)>& addRoutes, Debugger debugger = Debugger::Off);

    bool Ready() const;
    int DevToolsPort() const;
    // "http://127.0.0.1:<port>" + path, and the cross-site form "http://localhost:<port>" + path.
    std::string Url(const std::string& path) const;
    std::string CrossSiteUrl(const std::string& path) const;
    // The browser's endpoints, as a fresh object.
    DevToolsBrowser Browser() const;

private:
    LocalServer server_;
    std::unique_ptr<HeadlessChromium> browser_;
};

// Answers with an HTML page the browser must not cache.
void SendHtml(httplib::Response& response, const std::string& html);

// Closes target `id` and waits (generously bounded) until the browser no longer lists it, so that
// the next test never sees it.
void CloseTargetAndWait(const DevToolsBrowser& browser, const std::string& id);

}  // namespace korvex::devtools::testing
