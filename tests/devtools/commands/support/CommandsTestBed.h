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
//   /input.html    a form with the text box #text, the text area #area, a page 5000 px tall, and
//                  every key, mouse button and touch event noted in window.__events
//                  ("keydown:<key>:shift|-", "mousedown:<button>", "touchstart:<x>,<y>", ...);
//                  window.__submitted counts the form's submissions
//   /upload.html   the file input #files (multiple)
//   /fill.html     fills the cookie "kept", localStorage, IndexedDB and Cache Storage of its
//                  origin; window.__filled once done
//   /allowed.txt, /blocked.txt, /headers.txt   counted, never cached
//   /cached.txt    counted, cached for an hour
BrowserTestBed& CommandsBed();
// How often the server answered `path`; the X-Extra header of the latest counted request.
int ServedCount(const std::string& path);
std::string LastExtraHeader();

// A tab of the command-family tests' browser (BrowserTab.h).
class Tab : public BrowserTab {
public:
    Tab() : BrowserTab(CommandsBed()) {}
};

}  // namespace korvex::devtools::testing
