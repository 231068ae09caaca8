#pragma once

#include <string>

namespace korvex::devtools {
class PageSession;
}

namespace korvex::app {

inline constexpr const char* kRegionSelector =
    "#douyin-right-container > div._bEYe5zo > div > div > div.x2yFtBWw.Ll07vpAQ > div.p6_XFKN2 > p.wTV10cVL > "
    "span.a83NyFJ4";

struct RegionLookup {
    std::string region;        // empty when the page has none, did not load, or the browser has gone
    bool browserGone = false;  // the page failed and the browser no longer answers as one
};

// The region shown on a commenter's profile page. A navigation or page wait that fails is followed
// by one question to the browser, so that a browser that died or was closed is told apart from a
// page that merely had no region or loaded slowly.
RegionLookup LookUpRegion(devtools::PageSession& session, const std::string& profilePageAddress,
                          const std::string& secUid);

// The profile page of a commenter. The id comes from the network, so every byte outside the
// URL-safe set is percent-encoded: an id can name a page, never change where the address points.
std::string ProfilePageUrl(const std::string& profilePageAddress, const std::string& secUid);

}  // namespace korvex::app
