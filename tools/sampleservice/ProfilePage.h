#pragma once

#include <string>

namespace korvex::sampleservice {

// The CSS selector of the region element on a commenter's profile page.
inline constexpr const char* kRegionSelector =
    "#douyin-right-container > div._bEYe5zo > div > div > div.x2yFtBWw.Ll07vpAQ > div.p6_XFKN2 > p.wTV10cVL > "
    "span.a83NyFJ4";

// A sample profile page for the commenter. Its region element, when the commenter has a region, is
// the only element that matches kRegionSelector; look-alike elements that match looser selectors
// come before it, so a lookup that does not use the exact selector reads the wrong text.
std::string ProfilePageHtml(const std::string& secUid);

}  // namespace korvex::sampleservice
