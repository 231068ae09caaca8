#pragma once

#include "devtools/elements/ElementTexts.h"
#include "devtools/elements/ElementTypes.h"
#include "devtools/page/DevToolsPage.h"
#include "tests/devtools/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <string>

namespace korvex::devtools::testing {

// One headless browser and one fixture server for the whole test binary. Fixture pages:
//   /elements.html      elements of every kind the element operations read and change (body
//                       margin 0, 3000 px tall)
//   /outer.html?inner=U an iframe at (100, 50) showing U (an address); 3000 px tall
//   /inner.html         #spot at (10, 20)
//   /nested.html?site=S an iframe at (100, 50) showing /outer.html?inner=inner.html, on the same
//                       site or (S = cross) on another
//   /profile/<sec_uid>  the sample data service's profile page for that commenter
//   /canvas-count.html  counts how often canvasnode is read, answering "data:," every time
//   /pixel.png          a 2x1 PNG (PixelPng)
class ElementFixtures {
public:
    static bool Ready();
    // "http://127.0.0.1:<port>" + path; the cross-site form uses "localhost".
    static std::string Url(const std::string& path);
    static std::string CrossSiteUrl(const std::string& path);
    static const ImageBytes& PixelPng();
};

// A page target opened at `url` for one test, connected and showing that address completely, and
// closed when the test ends.
class OpenedPage {
public:
    explicit OpenedPage(const std::string& url);
    ~OpenedPage();
    OpenedPage(const OpenedPage&) = delete;
    OpenedPage& operator=(const OpenedPage&) = delete;

    bool Ready() const { return ready_; }
    DevToolsPage& Page() { return page_; }
    // The context key of the inner frame whose address ends with `urlEnd`, once that frame has
    // loaded; page.frames is then current. Empty when it does not appear in time.
    std::string FrameContext(const std::string& urlEnd);

private:
    std::string id_;
    DevToolsPage page_;
    bool ready_ = false;
};

// Runs `check(css)` with CSS selectors, then with XPath, each under a trace naming its mode. A fatal
// failure in the first mode ends it there, as it would end a test.
template <typename Check>
void InBothSelectorModes(DevToolsPage& page, Check check)
{
    for (const bool css : {true, false}) {
        SCOPED_TRACE(css ? "css" : "xpath");
        UseCssSelectors(page, css);
        check(css);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

}  // namespace korvex::devtools::testing
