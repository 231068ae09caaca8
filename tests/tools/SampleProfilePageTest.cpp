/*
 * Fetches profile pages and reads the region out of them with a selector, then compares it with
 * what RegionFor gives for the same sec_uid. The ids come from the generated comments of one
 * video, so comment data and pages are checked against each other. The selector helper is tested
 * first on a small text of its own, since the page tests rest on it.
 */
#include "tests/tools/HtmlSelector.h"
#include "tests/tools/SampleServiceFixture.h"

#include <set>

namespace korvex::sampleservice {
namespace {

using testing::FirstMatchInnerHtml;
using SampleProfilePage = testing::SampleServiceTest;

// The selector the program uses for the region element, written out here on purpose.
constexpr const char* kSelector = "#douyin-right-container > div._bEYe5zo > div > div > div.x2yFtBWw.Ll07vpAQ > "
                                  "div.p6_XFKN2 > p.wTV10cVL > span.a83NyFJ4";

TEST(HtmlSelector, FindsTheFirstElementOfTheExactChain)
{
    // Two elements share the id "a", and the meta element has no closing tag, so the helper must
    // neither stop at the first "a" nor treat what follows meta as its content.
    const std::string html = "<div id=\"a\"><p class=\"x y\">one</p><div><p class=\"x\">two</p></div></div>"
                             "<meta charset=\"utf-8\"><div id=\"a\"><div><p class=\"x y\">three</p></div></div>";
    EXPECT_EQ(FirstMatchInnerHtml(html, "#a > p.x.y"), "one");
    EXPECT_EQ(FirstMatchInnerHtml(html, "#a > div > p.x"), "two");
    // The first "a" has a p at this place, but only with class x, so the search has to go on to
    // the second one.
    EXPECT_EQ(FirstMatchInnerHtml(html, "#a > div > p.y"), "three");
    EXPECT_EQ(FirstMatchInnerHtml(html, "#b > p"), std::nullopt);
}

TEST_F(SampleProfilePage, RegionElementMatchesTheSelectorExactly)
{
    const std::string secUid = VideoComments("7001")[0].secUid.value();
    auto page = Get("/user/" + secUid);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    const auto region = FirstMatchInnerHtml(page->body, kSelector);
    ASSERT_TRUE(region.has_value()) << page->body;
    // RegionFor returns the text with its prefix; the page puts it in unchanged.
    EXPECT_EQ(*region, RegionFor(secUid));
    EXPECT_TRUE(region->starts_with("IP属地：")) << *region;
    // Looser selectors find look-alikes first, so only the exact selector reads the region.
    for (const char* loose : {"span.a83NyFJ4", "div.p6_XFKN2 > p.wTV10cVL > span.a83NyFJ4"})
        EXPECT_NE(FirstMatchInnerHtml(page->body, loose), region) << loose;
}

TEST_F(SampleProfilePage, CommenterWithoutRegionHasNoRegionElement)
{
    // Index 4 is the last comment of the default page of five. The suffix is asserted, so a change
    // in the sample data fails here and not in the checks below.
    const std::string secUid = VideoComments("7001")[4].secUid.value();
    ASSERT_TRUE(secUid.ends_with(kNoRegionSuffix));
    auto page = Get("/user/" + secUid);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(FirstMatchInnerHtml(page->body, kSelector), std::nullopt);
    // Finding the id proves that this is the user's page, so the missing region is not just the
    // result of an empty or wrong page.
    EXPECT_NE(page->body.find(secUid), std::string::npos);
}

TEST_F(SampleProfilePage, RegionsDifferBetweenCommenters)
{
    std::set<std::string> regions;
    for (const auto& comment : VideoComments("7001")) {
        // A comment can come without a sec_uid and is then skipped. The set drops repeated
        // regions, so the test needs at least three different ones.
        if (comment.secUid)
            regions.insert(RegionFor(*comment.secUid));
    }
    EXPECT_GT(regions.size(), 2u);
}

TEST_F(SampleProfilePage, SecUidIsEscapedAndAnEmptyOneIsNotFound)
{
    // Decodes to a script element around "x". One check shows that the raw tag is gone, the next
    // that its escaped form is there, so the text was not simply dropped.
    auto page = Get("/user/%3Cscript%3Ex%3C%2Fscript%3E");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body.find("<script>"), std::string::npos);
    EXPECT_NE(page->body.find("&lt;script&gt;"), std::string::npos);
    auto missing = Get("/user/");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

}  // namespace
}  // namespace korvex::sampleservice
