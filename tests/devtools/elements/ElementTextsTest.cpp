/*
 * Checks what the element functions read from a page: markup, text, values, attributes, counts and
 * the states of controls. The tests open a fixture page, choose CSS or XPath on the page object
 * and compare results with the fixture's fixed content, so editing that page can break
 * expectations here. A failed lookup is reported through the return value: an empty string, false
 * or -1, depending on the function. The last test shows that a wrong context or an unconnected
 * page ends the same way.
 */
#include "devtools/elements/ElementTexts.h"
#include "tests/devtools/elements/support/ElementFixtures.h"
#include "tools/sampleservice/SampleData.h"

#include <gtest/gtest.h>

namespace korvex::devtools {
namespace {

using testing::ElementFixtures;
using testing::OpenedPage;
using testing::WaitUntil;

// The region element of the service's profile page, as the comment collection looks it up.
constexpr const char* kRegionSelector =
    "#douyin-right-container > div._bEYe5zo > div > div > div.x2yFtBWw.Ll07vpAQ > div.p6_XFKN2 > p.wTV10cVL > "
    "span.a83NyFJ4";

class ElementTextsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test asks for an address before
    // the shared server exists.
    void SetUp() override { ASSERT_TRUE(ElementFixtures::Ready()); }
};

// The expected text is the markup inside the element: the ampersand stays an entity and the b tags
// stay in.
struct HtmlCase {
    const char* selector;
    int index;
    const char* html;
};

TEST_F(ElementTextsTest, HtmlBySelectorAndIndex)
{
    OpenedPage opened(ElementFixtures::Url("/elements.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();

    // Indexes count from 0, so the three items are 0 to 2. A bad index, a missing element and an
    // invalid selector give the same empty string as an element without content; a caller can't
    // tell them apart by this result.
    const HtmlCase cssCases[] = {
        {"span.item", 0, "one"},
        {"span.item", 2, "three &amp; <b>bold</b>"},
        {"span.item", 3, ""},        // past the last match
        {"span.nothing", 0, ""},     // no match
        {"span.item", -1, ""},
        {"[title='it\\'s']", 0, "single quote"},
        {"p[title=\"it's\"]", 0, "single quote"},
        {"[title='say \"hi\"']", 0, "double quote"},
        {"#a\\:b", 0, "colon id"},   // the backslash reaches the selector engine
        {"div[", 0, ""},             // invalid: the script throws
        {"#region", 0, "IP\xE5\xB1\x9E\xE5\x9C\xB0\xEF\xBC\x9A\xE6\xB5\x99\xE6\xB1\x9F"},
        {"#empty", 0, ""},
    };
    for (const HtmlCase& c : cssCases) {
        // Cases share one assertion line, so the trace is what tells which selector failed.
        SCOPED_TRACE(c.selector);
        EXPECT_EQ(GetElementHtml(page, c.selector, c.index), c.html);
    }

    // The mode stays on the page until it is changed again; the switch back further down shows
    // that it works in both directions.
    UseCssSelectors(page, false);
    const HtmlCase xpathCases[] = {
        {"//span", 0, "one"},
        {"//span[@class='item']", 2, "three &amp; <b>bold</b>"},
        {"//span", 4, ""},  // the b element inside the third span is no span
        {"//p[@title=\"it's\"]", 0, "single quote"},
        {"//p[@title='say \"hi\"']", 0, "double quote"},
        {"//table", 0, ""},
        {"//*[", 0, ""},
        {"span.item", 0, ""},  // a CSS selector is no XPath expression
    };
    for (const HtmlCase& c : xpathCases) {
        SCOPED_TRACE(c.selector);
        EXPECT_EQ(GetElementHtml(page, c.selector, c.index), c.html);
    }
    UseCssSelectors(page, true);
    EXPECT_EQ(GetElementHtml(page, "span.item", 1), "two");
}

TEST_F(ElementTextsTest, RegionOfTheProfilePage)
{
    const std::string withRegion = "MS4wLjABAAAAsample01";
    const std::string withoutRegion = withRegion + sampleservice::kNoRegionSuffix;
    // Were the region empty, the comparisons below would pass by matching one empty string with
    // another.
    ASSERT_FALSE(sampleservice::RegionFor(withRegion).empty());

    OpenedPage opened(ElementFixtures::Url("/profile/" + withRegion));
    ASSERT_TRUE(opened.Ready());
    EXPECT_EQ(GetElementHtml(opened.Page(), kRegionSelector), sampleservice::RegionFor(withRegion));
    // Index 0 and an empty context, written out, must give the same as leaving them to their
    // defaults.
    EXPECT_EQ(GetElementHtml(opened.Page(), kRegionSelector, 0, {}), sampleservice::RegionFor(withRegion));

    // Opened while the first target is still there; at the end of the scope this one is closed
    // first.
    OpenedPage none(ElementFixtures::Url("/profile/" + withoutRegion));
    ASSERT_TRUE(none.Ready());
    EXPECT_EQ(GetElementHtml(none.Page(), kRegionSelector), "");
}

TEST_F(ElementTextsTest, TextFamiliesInBothModes)
{
    OpenedPage opened(ElementFixtures::Url("/elements.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();

    struct Selectors {
        bool css;
        const char* target;
        const char* name;
        const char* third;
    };
    // Both rows point at the same elements in the two notations, so the expectations below are
    // written once.
    for (const Selectors& s : {Selectors{true, "#target", "#name", "span.item"},
                               Selectors{false, "//*[@id='target']", "//input[@id='name']", "//span"}}) {
        SCOPED_TRACE(s.css ? "css" : "xpath");
        UseCssSelectors(page, s.css);
        // The inner text has the entity decoded and the tags gone; the outer HTML on the next line
        // keeps both and adds the span itself.
        EXPECT_EQ(GetElementInnerText(page, s.third, 2), "three & bold");
        EXPECT_EQ(GetElementOuterHtml(page, s.third, 2), "<span class=\"item\">three &amp; <b>bold</b></span>");
        EXPECT_EQ(GetElementOuterText(page, s.target), "target text");
        EXPECT_EQ(GetElementValue(page, s.name), "start");
        EXPECT_EQ(GetElementValue(page, s.target), "");  // a div has no value
        EXPECT_EQ(GetElementAttribute(page, "data-kind", s.target), "plain");
        EXPECT_EQ(GetElementAttribute(page, "data-missing", s.target), "");
        // The id matches one element, so index 1 is past the end although the attribute exists at
        // index 0.
        EXPECT_EQ(GetElementAttribute(page, "data-kind", s.target, 1), "");
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test. The doctype is not part of the result.
        EXPECT_EQ(GetDocumentHtml(page).rfind("<html><head><meta charset=\"utf-8\"><title>Elements</title>", 0), 0U);
        EXPECT_NE(GetDocumentText(page).find("target text"), std::string::npos);
    }
}

// A count of 0 means that the selector is valid but matches nothing; -1 means that it could not be
// evaluated, as with an unclosed bracket.
struct CountCase {
    bool css;
    const char* selector;
    int count;
};

TEST_F(ElementTextsTest, CountAndExistence)
{
    OpenedPage opened(ElementFixtures::Url("/elements.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();

    const CountCase cases[] = {
        {true, "span.item", 3},  {true, "span.nothing", 0}, {true, "div[", -1},    {true, "[title='it\\'s']", 1},
        {false, "//span", 3},    {false, "//table", 0},     {false, "//*[", -1}, {false, "//p[@title=\"it's\"]", 1},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.selector);
        UseCssSelectors(page, c.css);
        EXPECT_EQ(CountElements(page, c.selector), c.count);
        // Existence at an index follows from the count: index 0 needs one match and index 2 needs
        // three, so both 0 and -1 give false.
        EXPECT_EQ(ElementExists(page, c.selector), c.count >= 1);
        EXPECT_EQ(ElementExists(page, c.selector, 2), c.count >= 3);
        // No case has more than three matches, so index 3 is out of range in each of them.
        EXPECT_FALSE(ElementExists(page, c.selector, 3));
        EXPECT_FALSE(ElementExists(page, c.selector, -1));
    }
}

TEST_F(ElementTextsTest, StatesOfControls)
{
    OpenedPage opened(ElementFixtures::Url("/elements.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();

    EXPECT_FALSE(IsElementChecked(page, "#box"));
    // The state is changed by script in the page, so the checks read the live state and not the
    // attributes in the markup.
    ASSERT_TRUE(page.Evaluate("document.getElementById('box').checked=true;document.getElementById('name').focus()"));
    EXPECT_TRUE(IsElementChecked(page, "#box"));
    EXPECT_TRUE(IsElementFocused(page, "#name"));
    EXPECT_FALSE(IsElementFocused(page, "#box"));
    // The second of three options carries the selected attribute, and counting starts at 0.
    EXPECT_EQ(GetSelectedIndex(page, "#choice"), 1);
    EXPECT_TRUE(WaitUntil([&] { return IsImageComplete(page, "#pic"); }));

    // A missing element, or an element that has no such state.
    EXPECT_FALSE(IsElementChecked(page, "#missing"));
    EXPECT_FALSE(IsElementFocused(page, "#missing"));
    EXPECT_FALSE(IsImageComplete(page, "#missing"));
    EXPECT_EQ(GetSelectedIndex(page, "#missing"), -1);
    EXPECT_EQ(GetSelectedIndex(page, "#target"), -1);

    // The box is still checked from the script above; only the way of finding it changes.
    UseCssSelectors(page, false);
    EXPECT_TRUE(IsElementChecked(page, "//input[@type='checkbox']"));
    EXPECT_EQ(GetSelectedIndex(page, "//select"), 1);
}

TEST_F(ElementTextsTest, FailedCallsGiveEmptyValues)
{
    OpenedPage opened(ElementFixtures::Url("/elements.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();
    // A context that does not exist.
    EXPECT_EQ(GetElementHtml(page, "span.item", 0, "999999+-*/"), "");
    // The count tells a failed call (-1) from an empty result (0), which the empty string above
    // cannot.
    EXPECT_EQ(CountElements(page, "span.item", "999999+-*/"), -1);
    EXPECT_FALSE(ElementExists(page, "span.item", 0, "999999+-*/"));

    // This page was not connected to a target; the calls must return their failure values all the
    // same.
    DevToolsPage detached;
    EXPECT_EQ(GetElementHtml(detached, "span.item"), "");
    EXPECT_EQ(CountElements(detached, "span.item"), -1);
    EXPECT_FALSE(IsElementChecked(detached, "#box"));
}

}  // namespace
}  // namespace korvex::devtools
