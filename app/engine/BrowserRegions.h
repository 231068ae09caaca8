#pragma once

#include "app/engine/RegionSource.h"

#include <atomic>
#include <chrono>
#include <string>

namespace korvex::devtools {
class PageSession;
}

namespace korvex::engine {

// Regions read off commenters' profile pages in the program's browser, one page at a time under the
// session's lease. The browser outlives every collection, and so does what is known of its loss:
// `gone` is shared with whoever initialises the browser, which clears it. The first lookup that
// finds the browser gone says so and logs it; from then on lookups are skipped at once. The region
// is the content of the first element `regionSelector` (CSS) matches: the site renames its classes,
// so the selector is the configuration's.
class BrowserRegions : public RegionSource {
public:
    BrowserRegions(devtools::PageSession& browser, std::string profilePageAddress, std::string regionSelector,
                   std::atomic<bool>& gone, std::chrono::milliseconds pageTimeout = kProfilePageTimeout);

    // Every lookup runs in the program's own tab (reopened when it has gone). A page counts as read
    // (pageRead) only when it is the document this lookup's navigation produced, came with a 2xx
    // status and the selector could be run on it; only then does a missing region element mean
    // the commenter shows none. Anything else is a failed lookup with its cause: the navigation
    // refused, the page not loaded within `pageTimeout`, another document, an HTTP status, the
    // browser lost, the collection stopped. A failing step is followed by one question to the
    // browser, so that a browser that died or was closed is told apart from a page that failed.
    RegionAnswer LookUp(const std::string& secUid) override;

    static constexpr std::chrono::milliseconds kProfilePageTimeout{60'000};

private:
    devtools::PageSession& browser_;
    std::string profilePageAddress_;
    std::string regionSelector_;
    std::atomic<bool>& gone_;
    std::chrono::milliseconds pageTimeout_;
};

// The profile page of a commenter. The id comes from the network, so every byte outside the
// URL-safe set is percent-encoded: an id can name a page, never change where the address points.
std::string ProfilePageUrl(const std::string& profilePageAddress, const std::string& secUid);

}  // namespace korvex::engine
