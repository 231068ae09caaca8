#pragma once

#include "app/engine/RegionSource.h"

#include <atomic>
#include <string>

namespace korvex::devtools {
class PageSession;
}

namespace korvex::engine {

inline constexpr const char* kRegionSelector =
    "#douyin-right-container > div._bEYe5zo > div > div > div.x2yFtBWw.Ll07vpAQ > div.p6_XFKN2 > p.wTV10cVL > "
    "span.a83NyFJ4";

// Regions read off commenters' profile pages in the program's browser, one page at a time under the
// session's lease. The browser outlives every collection, and so does what is known of its loss:
// `gone` is shared with whoever initialises the browser, which clears it. The first lookup that
// finds the browser gone says so and logs it; from then on lookups are skipped at once.
class BrowserRegions : public RegionSource {
public:
    BrowserRegions(devtools::PageSession& browser, std::string profilePageAddress, std::atomic<bool>& gone);

    // A navigation or page wait that fails is followed by one question to the browser, so that a
    // browser that died or was closed is told apart from a page that merely had no region or loaded
    // slowly. A page that does not load within 60 s gives no region.
    RegionAnswer LookUp(const std::string& secUid) override;

private:
    devtools::PageSession& browser_;
    std::string profilePageAddress_;
    std::atomic<bool>& gone_;
};

// The profile page of a commenter. The id comes from the network, so every byte outside the
// URL-safe set is percent-encoded: an id can name a page, never change where the address points.
std::string ProfilePageUrl(const std::string& profilePageAddress, const std::string& secUid);

}  // namespace korvex::engine
