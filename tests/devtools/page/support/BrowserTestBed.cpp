/*
 * Brings up the automation layer, the fixture server and the browser in that order, and builds
 * URLs and DevToolsBrowser objects from their ports. The constructor reports no failure itself, so
 * callers ask Ready() before they use the rest.
 */
#include "tests/devtools/page/support/BrowserTestBed.h"

#include "devtools/cdp/Automation.h"
#include "tests/devtools/support/WaitUntil.h"

namespace korvex::devtools::testing {

BrowserTestBed::BrowserTestBed(const std::function<void(httplib::Server&)>& addRoutes, Debugger debugger)
{
    AutomationSettings settings;
    settings.debuggerOff = debugger == Debugger::Off;
    settings.poolThreads = 8;
    settings.agentWorkers = 4;
    InitAutomation(settings);
    // Routes are in place before the server starts, so no early request can miss one.
    addRoutes(server_.Routes());
    server_.Start();
    browser_ = std::make_unique<HeadlessChromium>();
}

bool BrowserTestBed::Ready() const
{
    return server_.Port() > 0 && browser_->Started();
}

int BrowserTestBed::DevToolsPort() const
{
    return browser_->Port();
}

std::string BrowserTestBed::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(server_.Port()) + path;
}

std::string BrowserTestBed::CrossSiteUrl(const std::string& path) const
{
    return "http://localhost:" + std::to_string(server_.Port()) + path;
}

DevToolsBrowser BrowserTestBed::Browser() const
{
    // The port is set on a new object at each call, so callers share no DevToolsBrowser state.
    DevToolsBrowser browser;
    browser.SetPort(DevToolsPort(), kTransportFetch);
    return browser;
}

void SendHtml(httplib::Response& response, const std::string& html)
{
    response.set_header("Cache-Control", "no-store");
    response.set_content(html, "text/html; charset=utf-8");
}

void CloseTargetAndWait(const DevToolsBrowser& browser, const std::string& id)
{
    // A close that arrives while a navigation is being committed can be lost; ask again now and then.
    int round = 0;
    WaitUntil([&] {
        // Rounds 0, 50 and 100 send a close request, while the rounds between them just look
        // whether the id is still listed.
        if (round++ % 50 == 0)
            browser.CloseTarget(id);
        bool found = false;
        browser.FindPageById(id, found);
        return !found;
    });
}

}  // namespace korvex::devtools::testing
