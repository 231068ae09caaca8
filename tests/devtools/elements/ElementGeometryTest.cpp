/*
 * Checks positions, sizes and scrolling as measured in a real browser, first in a single document
 * and then through iframes. Element positions are relative to the frame's own viewport, while page
 * positions add the offsets of the iframes around it, for same-origin and cross-site frames alike.
 * Failed lookups give -1 for both numbers. Tests share one scrolled page between selector modes,
 * so they scroll back before the next measurement.
 */
#include "devtools/elements/ElementActions.h"
#include "devtools/elements/ElementGeometry.h"
#include "devtools/elements/ElementTexts.h"
#include "tests/devtools/elements/support/ElementFixtures.h"

#include <gtest/gtest.h>

namespace korvex::devtools {
namespace {

using testing::ElementFixtures;
using testing::InBothSelectorModes;
using testing::OpenedPage;

class ElementGeometryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ElementFixtures::Ready()); }
};

// Uses EXPECT for both halves, so a wrong first number doesn't hide the second.
void ExpectPair(const ElementPair& pair, int first, int second)
{
    EXPECT_EQ(pair.first, first);
    EXPECT_EQ(pair.second, second);
}

void ExpectPoint(const ElementPoint& point, double x, double y)
{
    EXPECT_EQ(point.x, x);
    EXPECT_EQ(point.y, y);
}

TEST_F(ElementGeometryTest, BoxesInBothModes)
{
    OpenedPage opened(ElementFixtures::Url("/elements.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();

    InBothSelectorModes(page, [&](bool css) {
        const char* box = css ? "#box10" : "//*[@id='box10']";
        const char* missing = css ? "#missing" : "//nothing";
        ExpectPoint(GetElementPosition(page, box), 10.0, 20.0);
        ExpectPair(GetElementSize(page, box), 30, 40);
        ExpectPoint(GetElementPosition(page, missing), -1.0, -1.0);
        ExpectPair(GetElementSize(page, missing), -1, -1);
        // A selector that can't be parsed gives the same -1 pair as one that finds nothing.
        ExpectPoint(GetElementPosition(page, css ? "div[" : "//*["), -1.0, -1.0);
        // Without a frame context the page position is the position in the main document.
        ExpectPoint(GetElementPagePosition(page, box), 10.0, 20.0);
        ExpectPoint(GetElementPagePosition(page, missing), -1.0, -1.0);
    });
}

TEST_F(ElementGeometryTest, ScrollingTheWindowAndAnElement)
{
    OpenedPage opened(ElementFixtures::Url("/elements.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();

    InBothSelectorModes(page, [&](bool css) {
        const char* scroller = css ? "#scroller" : "//div[@id='scroller']";

        // An empty selector means the window and the root element, in either mode.
        ASSERT_TRUE(ScrollElementTo(page, 0, 150));
        ExpectPair(GetScrollPosition(page), 0, 150);
        // Scrolling by adds to the current offset, 150 + 50 = 200, where scrolling to replaces it.
        ASSERT_TRUE(ScrollElementBy(page, 0, 50));
        ExpectPair(GetScrollPosition(page), 0, 200);
        // The page doesn't overflow sideways, so its scroll width equals the viewport width. That
        // width is read at run time because it depends on the browser window.
        ExpectPair(GetScrollSize(page, "", 0), GetViewportSize(page).first, 3000);
        // Back to the top, so the second selector mode starts from the same offset.
        ASSERT_TRUE(ScrollElementTo(page, 0, 0));

        ASSERT_TRUE(ScrollElementTo(page, 30, 40, scroller));
        ExpectPair(GetScrollPosition(page, scroller), 30, 40);
        ASSERT_TRUE(ScrollElementBy(page, 5, -10, scroller));
        // 30 + 5 = 35 and 40 - 10 = 30. The content is 400 by 300 in a view of 100 by 80, so
        // offsets up to 300 and 220 are possible and nothing is clamped here.
        ExpectPair(GetScrollPosition(page, scroller), 35, 30);
        ExpectPair(GetScrollSize(page, scroller), 400, 300);
        ExpectPair(GetViewportSize(page, scroller), 100, 80);
        ASSERT_TRUE(ScrollElementTo(page, 0, 0, scroller));

        const char* missing = css ? "#missing" : "//nothing";
        EXPECT_FALSE(ScrollElementTo(page, 1, 1, missing));
        EXPECT_FALSE(ScrollElementBy(page, 1, 1, missing));
        ExpectPair(GetScrollPosition(page, missing), -1, -1);
        ExpectPair(GetScrollSize(page, missing), -1, -1);
        ExpectPair(GetViewportSize(page, missing), -1, -1);
    });
}

struct FrameCase {
    const char* name;
    bool crossSite;
};

TEST_F(ElementGeometryTest, PagePositionAddsTheIframeOffset)
{
    for (const FrameCase c : {FrameCase{"same origin", false}, FrameCase{"cross site", true}}) {
        SCOPED_TRACE(c.name);
        const std::string inner =
            c.crossSite ? ElementFixtures::CrossSiteUrl("/inner.html") : ElementFixtures::Url("/inner.html");
        OpenedPage opened(ElementFixtures::Url("/outer.html?inner=" + inner));
        ASSERT_TRUE(opened.Ready());
        DevToolsPage& page = opened.Page();
        // Names the iframe's script context, which the calls below need to find #spot in the inner
        // document. An empty one would mean the main document, so the test stops instead.
        const std::string context = opened.FrameContext("/inner.html");
        ASSERT_FALSE(context.empty());

        InBothSelectorModes(page, [&](bool css) {
            const char* spot = css ? "#spot" : "//div[@id='spot']";
            ExpectPoint(GetElementPosition(page, spot, 0, context), 10.0, 20.0);
            // The iframe's content starts at 100,50 in the page and the spot lies at 10,20 inside
            // it, giving 110,70. The call above, without the page offset, stays at 10,20.
            ExpectPoint(GetElementPagePosition(page, spot, 0, context), 110.0, 70.0);
            ExpectPoint(GetElementPagePosition(page, spot, 0, context, true), 110.0, 70.0);
            ExpectPoint(GetElementPagePosition(page, css ? "#missing" : "//nothing", 0, context), -1.0, -1.0);
        });
        // An iframe partly scrolled out of view has a negative offset.
        UseCssSelectors(page, true);
        ASSERT_TRUE(ScrollElementTo(page, 0, 100));
        // Scrolling the page down by 100 moves the iframe's top from 50 to -50, and -50 + 20 =
        // -30. Negative results are therefore real positions, and a single negative coordinate
        // doesn't mean failure.
        ExpectPoint(GetElementPagePosition(page, "#spot", 0, context), 110.0, -30.0);
        ASSERT_TRUE(ScrollElementTo(page, 0, 0));
        // The page's own message handler stays in place and still hears the messages.
        ASSERT_TRUE(page.Evaluate("window.ownSeen=0;window.onmessage=function(){window.ownSeen++;}", context));
        // The handler was installed inside the iframe with its counter at 0. One lookup must still
        // give the right position and let that handler hear exactly one message, which the count
        // of "1" below confirms.
        ExpectPoint(GetElementPagePosition(page, "#spot", 0, context), 110.0, 70.0);
        EvaluationResult result;
        ASSERT_TRUE(page.Evaluate("String(window.ownSeen)", context, &result));
        EXPECT_EQ(result.stringValue, "1");
    }
}

TEST_F(ElementGeometryTest, PagePositionThroughNestedFrames)
{
    for (const FrameCase c : {FrameCase{"same origin", false}, FrameCase{"cross site", true}}) {
        SCOPED_TRACE(c.name);
        OpenedPage opened(ElementFixtures::Url(c.crossSite ? "/nested.html?site=cross" : "/nested.html?site=same"));
        ASSERT_TRUE(opened.Ready());
        DevToolsPage& page = opened.Page();
        const std::string context = opened.FrameContext("/inner.html");
        ASSERT_FALSE(context.empty());
        // The offsets of all enclosing iframes add up to 200,100, and the spot's own 10,20 makes
        // 210,120; stopping after one level would give a smaller result. No selector mode is
        // chosen here, so this relies on a newly opened page accepting CSS selectors.
        ExpectPoint(GetElementPagePosition(page, "#spot", 0, context), 210.0, 120.0);
    }
}

}  // namespace
}  // namespace korvex::devtools
