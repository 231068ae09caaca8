#pragma once

#include "devtools/page/DevToolsBrowser.h"
#include "devtools/page/DevToolsPage.h"
#include "tests/devtools/support/WaitUntil.h"

#include <string>

namespace korvex::devtools::testing {

// One headless browser and one fixture server for the whole test binary, started before the first
// test and ended after the last. Fixture pages (all served with "no-store"):
//   /plain.html           title "Plain", a paragraph #greeting
//   /slow.html?tag=T      an image that arrives after 1500 ms; Served("T") once it was sent
//   /late.html?tag=T      the document itself arrives after 1500 ms; Served("T") once it was sent
//   /hang.html?tag=T      an image that never arrives (until the environment ends)
//   /frames.html?tag=T    a same-origin iframe (name "same", /child.html?same) and a cross-site
//                         one (name "cross", on localhost: /child-slow.html?tag=T, an image there
//                         arrives after 1500 ms)
//   /child.html           a small document
class PageTestEnvironment {
public:
    static PageTestEnvironment& Get();

    bool Ready() const;
    int DevToolsPort() const;
    // "http://127.0.0.1:<port>" + path, and the cross-site form "http://localhost:<port>" + path.
    std::string PageUrl(const std::string& path) const;
    std::string CrossSiteUrl(const std::string& path) const;
    bool Served(const std::string& tag) const;
    // A tag no other test uses, so that no two tests share a fixture request.
    static std::string NewTag();

    DevToolsBrowser Browser() const;
};

// A page target opened for one test and closed when it ends.
class ScopedTarget {
public:
    // Opens a target at `url` and waits (generously bounded) until it is listed.
    explicit ScopedTarget(const std::string& url = "about:blank");
    ~ScopedTarget();
    ScopedTarget(const ScopedTarget&) = delete;
    ScopedTarget& operator=(const ScopedTarget&) = delete;

    bool Opened() const { return !id_.empty(); }
    const std::string& Id() const { return id_; }
    // The page object attached to the target (untouched, not yet connected).
    DevToolsPage& Page() { return page_; }

private:
    std::string id_;
    DevToolsPage page_;
};

}  // namespace korvex::devtools::testing
