#pragma once

#include "app/engine/RegionSource.h"

#include <atomic>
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
                   std::atomic<bool>& gone);

    // A navigation or page wait that fails is followed by one question to the browser, so that a
    // browser that died or was closed is told apart from a page that merely had no region or loaded
    // slowly. A page that does not load within 60 s gives no region. A page that was navigated to and
    // loaded counts as read (pageRead) when it has the region element, and without one only when its
    // document came with a 2xx status (an error or refusal page has no region element either) and
    // the selector could be run on it.
    RegionAnswer LookUp(const std::string& secUid) override;

private:
    devtools::PageSession& browser_;
    std::string profilePageAddress_;
    std::string regionSelector_;
    std::atomic<bool>& gone_;
};

// The profile page of a commenter. The id comes from the network, so every byte outside the
// URL-safe set is percent-encoded: an id can name a page, never change where the address points.
std::string ProfilePageUrl(const std::string& profilePageAddress, const std::string& secUid);

}  // namespace korvex::engine
