#pragma once

#include "devtools/page/DevToolsPage.h"
#include "tests/devtools/page/support/BrowserTestBed.h"

#include <string>

namespace korvex::devtools::testing {

// The headless Chromium and the fixture server of the command-family tests, with the debugger on
// (breakpoints need it). Fixture pages, all served with "no-store":
//   /frames.html   a page whose cross-site iframe (localhost, /child.html) fills the page's width and
//                  may use position and orientation; each document keeps the last orientation it
//                  was told in window.__orientation ("alpha,beta,gamma"), has a file input and loads
//   /app.js        hit(n), whose line 1 is "return n + 1"
//   /child.html    the iframe's document
//   /plain.html    a page without frames
//   /download.bin  an attachment named dl.bin
BrowserTestBed& CommandsBed();

// A tab opened at about:blank for one test and closed at its end.
class Tab {
public:
    Tab();
    ~Tab();
    Tab(const Tab&) = delete;
    Tab& operator=(const Tab&) = delete;

    bool Opened() const { return !id_.empty(); }
    const std::string& Id() const { return id_; }
    DevToolsPage& Page() { return page_; }

    // Navigates to the fixture `path` and waits (generously bounded) until its document is complete
    // and, for /frames.html, the cross-site frame's document too.
    bool Load(const std::string& path);
    // The context key of the cross-site frame's document, empty when there is none.
    std::string FrameContext();
    // The expression's value (a promise's once it settles) as text in the context (the page's own
    // when empty); "(failed)" when the evaluation failed or threw.
    std::string Text(const std::string& expression, const std::string& context = {});
    // Gives the documents the permissions they need to read position and orientation.
    bool GrantSensorPermissions();

private:
    std::string id_;
    DevToolsPage page_;
};

}  // namespace korvex::devtools::testing
