/*
 * Builds the profile page for one sec_uid as a single HTML string, with the user's region in an
 * element at a fixed depth. Spans with the same class stand in other places, so only a selector
 * that follows the whole chain finds the region. A user without a region gets the same page
 * without that element.
 */
#include "tools/sampleservice/ProfilePage.h"

#include "tools/sampleservice/SampleData.h"

namespace korvex::sampleservice {

namespace {

// Handles each character once, so the & of an inserted entity is not escaped again: <a> becomes
// &lt;a&gt;. The bytes of Chinese characters never equal these ASCII signs and pass through
// unchanged.
std::string EscapeHtml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.push_back(c); break;
        }
    }
    return out;
}

}  // namespace

std::string ProfilePageHtml(const std::string& secUid)
{
    // The region is looked up with the raw id; the escaped form is only for the page and could be
    // a different text.
    const std::string region = RegionFor(secUid);
    const std::string id = EscapeHtml(secUid);
    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<title>样例用户主页 (sample profile page)</title>\n</head>\n<body>\n";
    html += "<div class=\"sample-banner\">korvex sample data service: sample profile page, not real</div>\n";
    // Look-alikes: the same classes outside the region element's exact place.
    html += "<p class=\"wTV10cVL\"><span class=\"a83NyFJ4\">样例：不是地区</span></p>\n";
    html += "<div id=\"douyin-right-container\">\n";
    // This one is inside the container but lacks the levels in between, so it catches selectors
    // that start at the p6_XFKN2 element.
    html += "  <div class=\"p6_XFKN2\"><p class=\"wTV10cVL\"><span class=\"a83NyFJ4\">样例：也不是地区</span></p></div>\n";
    html += "  <div class=\"_bEYe5zo\">\n    <div>\n      <div>\n";
    html += "        <div class=\"x2yFtBWw Ll07vpAQ\">\n";
    html += "          <h1>样例用户</h1>\n";
    html += "          <div class=\"p6_XFKN2\">\n";
    // The id comes first in the same paragraph under another class, so the region is not simply
    // the paragraph's first span.
    html += "            <p class=\"wTV10cVL\"><span class=\"sample-id\">sec_uid：" + id + "</span>";
    // An empty span would still match the selector, so without a region the element is left out
    // altogether.
    if (!region.empty())
        html += "<span class=\"a83NyFJ4\">" + region + "</span>";
    html += "</p>\n";
    // Closes the six div elements opened since the container; a new level above needs its closing
    // tag here.
    html += "          </div>\n        </div>\n      </div>\n    </div>\n  </div>\n</div>\n</body>\n</html>\n";
    return html;
}

}  // namespace korvex::sampleservice
