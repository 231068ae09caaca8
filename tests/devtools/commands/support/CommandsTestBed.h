#pragma once

#include "devtools/page/DevToolsPage.h"
#include "tests/devtools/page/support/BrowserTab.h"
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

// A tab of the command-family tests' browser (BrowserTab.h).
class Tab : public BrowserTab {
public:
    Tab() : BrowserTab(CommandsBed()) {}
};

}  // namespace korvex::devtools::testing
