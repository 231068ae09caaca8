#pragma once

#include "devtools/page/DevToolsHttp.h"
#include "devtools/page/DevToolsPage.h"
#include "devtools/page/PageTypes.h"

#include <string>
#include <vector>

namespace korvex::devtools {

// The browser-level object: the DevTools HTTP endpoints of a local browser and its list of page
// targets. It holds no connection and no cache; every operation reads "/json/list" afresh. Until
// SetPort every operation does nothing and returns its empty value. A value type without a lock:
// one operation at a time.
class DevToolsBrowser {
public:
    std::string baseUrl;  // "http://127.0.0.1:<port>"
    int transport = kTransportFetch;
    int port = 0;

    void SetPort(int newPort, int newTransport);
    int GetPort() const { return port; }
    BrowserVersionInfo GetVersionInfo() const;

    int CountPageTargets() const;
    // Polls once a second until a page target is listed; timeoutMs 0 means 20000.
    bool WaitForPageTarget(int timeoutMs = 0) const;

    // Brings `pages` in line with the page targets listed now: objects of targets that still exist
    // stay (with their connections), the others are disconnected and dropped, and new targets are
    // appended as attached, unconnected objects. Returns the list's size.
    int ListTargets(std::vector<DevToolsPage>& pages) const;
    bool GetFirstPage(DevToolsPage& page) const;
    int GetFirstPageCounted(DevToolsPage& page) const;
    // An empty part matches every target.
    DevToolsPage FindPageByUrlAndTitle(const std::string& urlPart, const std::string& titlePart, bool& found) const;
    DevToolsPage FindPageById(const std::string& id, bool& found) const;
    int ListPageIds(std::vector<std::string>& ids) const;

    // Opens a target (about:blank when `url` is empty); returns its id, empty on failure, and
    // attaches `page` to it. The id is remembered as one this object made.
    std::string NewTarget(const std::string& url, DevToolsPage& page);
    void ActivateTarget(const std::string& id) const;
    void CloseTarget(const std::string& id) const;
    void CloseFirstTarget() const;
    // Closes the targets this object made with NewTarget, all but `keepId`, and forgets them. A
    // target it did not make (a user's tab, another program's) is never closed.
    void CloseExtraTargets(const std::string& keepId = {});
    // Asks the browser to quit; true once no page target is listed any more.
    bool CloseBrowser() const;

private:
    std::string Get(const std::string& path) const;

    std::vector<std::string> madeTargets_;
};

}  // namespace korvex::devtools
