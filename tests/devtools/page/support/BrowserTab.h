#pragma once

#include "devtools/page/DevToolsPage.h"
#include "tests/devtools/page/support/BrowserTestBed.h"

#include <string>

namespace korvex::devtools::testing {

// A tab of a test bed's browser, opened at about:blank for one test and closed at its end.
class BrowserTab {
public:
    explicit BrowserTab(const BrowserTestBed& bed);
    ~BrowserTab();
    BrowserTab(const BrowserTab&) = delete;
    BrowserTab& operator=(const BrowserTab&) = delete;

    bool Opened() const { return !id_.empty(); }
    const std::string& Id() const { return id_; }
    DevToolsPage& Page() { return page_; }

    // Navigates to the bed's `path` and waits (generously bounded) until its document is complete
    // and, when it holds a cross-site (localhost) iframe, the frame's document too.
    bool Load(const std::string& path);
    // The context key of the cross-site frame's document, empty when there is none.
    std::string FrameContext();
    // The expression's value (a promise's once it settles) as text in the context (the page's own
    // when empty); "(failed)" when the evaluation failed or threw.
    std::string Text(const std::string& expression, const std::string& context = {});
    // Gives the documents the permissions they need to read position and orientation.
    bool GrantSensorPermissions();

private:
    const BrowserTestBed& bed_;
    std::string id_;
    DevToolsPage page_;
};

}  // namespace korvex::devtools::testing
