/*
 * Drives the element setters, clicks and events against a fixture page in a real browser and
 * checks the effect through the matching getters or a script of the test's own. Most checks run
 * twice, with CSS selectors and with XPath, on the same open page, so state left by the first pass
 * is still there in the second. Awkward texts show that values reach the page as data and are not
 * run as script. Missing elements, bad names and an unconnected page must all give false.
 */
#include "devtools/elements/ElementActions.h"
#include "devtools/elements/ElementTexts.h"
#include "tests/devtools/elements/support/ElementFixtures.h"

#include <gtest/gtest.h>

namespace korvex::devtools {
namespace {

using testing::ElementFixtures;
using testing::InBothSelectorModes;
using testing::OpenedPage;

class ElementActionsTest : public ::testing::Test {
protected:
    // A failed assertion in SetUp skips the test body, so no test runs without its fixtures.
    void SetUp() override { ASSERT_TRUE(ElementFixtures::Ready()); }

    // Returns the text of a string result and the description of anything else, which is why
    // callers wrap numbers and booleans in String(). The outcome of Evaluate is not checked, so a
    // failing expression shows up as a wrong text in the caller's comparison.
    static std::string Read(DevToolsPage& page, const std::string& expression)
    {
        EvaluationResult result;
        page.Evaluate(expression, {}, &result);
        return result.type == "string" ? result.stringValue : result.description;
    }
};

// Texts that would end a quoted literal or add script of their own if they were pasted in.
const char* const kAwkwardValues[] = {
    "it's",
    "say \"hi\"",
    "back\\slash \\' \\\" \\n",
    "');window.injected=1;('",
    "\");window.injected=1;(\"",
    "line\nbreak\tand tab",
    "separators \xE2\x80\xA8 and \xE2\x80\xA9",
    "\xE6\xB5\x99\xE6\xB1\x9F \xF0\x9F\x98\x80",
    "",
};

TEST_F(ElementActionsTest, SettersKeepEveryTextAsItIs)
{
    OpenedPage opened(ElementFixtures::Url("/elements.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();

    // The callback runs once per selector mode, and css tells which one is active. Each selector
    // therefore needs two spellings that find the same element.
    InBothSelectorModes(page, [&](bool css) {
        const char* target = css ? "#target" : "//div[@id='target']";
        const char* name = css ? "#name" : "//input[@id='name']";
        for (const char* value : kAwkwardValues) {
            SCOPED_TRACE(std::string(css ? "css: " : "xpath: ") + value);
            // The value comes before the attribute name, and both are strings, so swapped
            // arguments would still compile.
            ASSERT_TRUE(SetElementAttribute(page, value, "data-text", target));
            EXPECT_EQ(GetElementAttribute(page, "data-text", target), value);
            ASSERT_TRUE(SetElementInnerHtml(page, value, target));
            // None of the values contains markup, so the parser makes a single text node whose
            // data can be compared directly. The empty value makes no node at all, hence the
            // fallback to ''.
            EXPECT_EQ(Read(page, "document.getElementById('target').firstChild ? "
                                 "document.getElementById('target').firstChild.data : ''"),
                      value);
            ASSERT_TRUE(SetElementInnerText(page, value, target));
            // Setting innerText turns line breaks into br elements, which textContent leaves out.
            // The text can't be compared as it stands, so only empty or not empty is checked.
            EXPECT_EQ(Read(page, "document.getElementById('target').textContent.length > 0 ? 'set' : 'empty'"),
                      std::string(value).empty() ? "empty" : "set");
            // An input's value drops line breaks by itself; compare what the page sees with JSON.
            ASSERT_TRUE(SetElementValue(page, value, name));
            EXPECT_EQ(GetElementValue(page, name), Read(page, "document.getElementById('name').value"));
        }
        // Two of the values would set window.injected if they broke out of their quotes;
        // "undefined" after the whole list shows that neither ran.
        EXPECT_EQ(Read(page, "typeof window.injected"), "undefined");
    });
    // Texts whose characters the input keeps exactly.
    UseCssSelectors(page, true);
    // Here the getter is compared with the original text, since a value without line breaks passes
    // through a text input unchanged.
    ASSERT_TRUE(SetElementValue(page, "a'b\"c\\d", "#name"));
    EXPECT_EQ(GetElementValue(page, "#name"), "a'b\"c\\d");
    ASSERT_TRUE(SetElementInnerText(page, "it's \"x\" \\", "#target"));
    EXPECT_EQ(GetElementInnerText(page, "#target"), "it's \"x\" \\");
}

TEST_F(ElementActionsTest, AttributeNameComesFirstInThePage)
{
    OpenedPage opened(ElementFixtures::Url("/elements.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();

    ASSERT_TRUE(SetElementAttribute(page, "the value", "data-name", "#target"));
    EXPECT_EQ(GetElementAttribute(page, "data-name", "#target"), "the value");
    // With name and value swapped, the attribute would be called "the value" and this lookup would
    // find something. An absent attribute reads as "".
    EXPECT_EQ(GetElementAttribute(page, "the value", "#target"), "");
    ASSERT_TRUE(RemoveElementAttribute(page, "data-name", "#target"));
    // hasAttribute is asked directly because the getter returns "" both for a removed attribute
    // and for an empty one.
    EXPECT_EQ(Read(page, "String(document.getElementById('target').hasAttribute('data-name'))"), "false");
    // An attribute name that is no valid name makes the browser throw.
    EXPECT_FALSE(SetElementAttribute(page, "v", "bad name'", "#target"));
    EXPECT_FALSE(RemoveElementAttribute(page, "data-kind", "#missing"));
}

TEST_F(ElementActionsTest, ControlsAndEvents)
{
    OpenedPage opened(ElementFixtures::Url("/elements.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();

    // Added once, outside the callback: a second listener would append to window.seen again in the
    // second mode. The layers of escaping leave the event type it's "odd", with both kinds of
    // quote.
    ASSERT_TRUE(page.Evaluate("document.addEventListener(\"it's \\\"odd\\\"\","
                              "function(e){window.seen+=e.type+'|'+e.bubbles+'|'+e.cancelable;})"));
    InBothSelectorModes(page, [&](bool css) {
        const char* box = css ? "#box" : "//input[@type='checkbox']";
        const char* name = css ? "#name" : "//input[@id='name']";
        const char* choice = css ? "#choice" : "//select";
        const char* button = css ? "#button" : "//button";
        const char* target = css ? "#target" : "//div[@id='target']";

        ASSERT_TRUE(SetElementChecked(page, true, box));
        EXPECT_TRUE(IsElementChecked(page, box));
        ASSERT_TRUE(SetElementChecked(page, false, box));
        EXPECT_FALSE(IsElementChecked(page, box));

        ASSERT_TRUE(SetElementFocus(page, true, name));
        EXPECT_TRUE(IsElementFocused(page, name));
        ASSERT_TRUE(SetElementFocus(page, false, name));
        EXPECT_FALSE(IsElementFocused(page, name));

        ASSERT_TRUE(SelectElementOption(page, 2, choice));
        EXPECT_EQ(GetSelectedIndex(page, choice), 2);
        EXPECT_FALSE(SelectElementOption(page, 7, choice));
        // Moves the selection back to 0 so that the second mode has to select index 2 itself and
        // can't pass on what the first mode left.
        ASSERT_TRUE(SelectElementOption(page, 0, choice));

        // The button's own handler throws; the click itself still succeeds.
        ASSERT_TRUE(page.Evaluate("window.clicks=0"));
        // The counter is set to 0 in each mode, so "1" means exactly one click per call.
        ASSERT_TRUE(ClickElement(page, button));
        EXPECT_EQ(Read(page, "String(window.clicks)"), "1");

        ASSERT_TRUE(page.Evaluate("window.seen=''"));
        ASSERT_TRUE(DispatchElementEvent(page, "it's \"odd\"", target));
        // The listener sits on the document and doesn't capture, so it hears the event only
        // because it bubbles from the target. The text holds type, bubbles and cancelable in that
        // order.
        EXPECT_EQ(Read(page, "window.seen"), "it's \"odd\"|true|false");
    });
}

TEST_F(ElementActionsTest, MissingElementsFail)
{
    OpenedPage opened(ElementFixtures::Url("/elements.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();

    InBothSelectorModes(page, [&](bool css) {
        const char* missing = css ? "#missing" : "//nothing";
        EXPECT_FALSE(SetElementValue(page, "x", missing));
        EXPECT_FALSE(SetElementInnerText(page, "x", missing));
        EXPECT_FALSE(SetElementInnerHtml(page, "x", missing));
        EXPECT_FALSE(SetElementAttribute(page, "x", "title", missing));
        EXPECT_FALSE(RemoveElementAttribute(page, "title", missing));
        EXPECT_FALSE(SetElementFocus(page, true, missing));
        EXPECT_FALSE(ClickElement(page, missing));
        EXPECT_FALSE(SetElementChecked(page, true, missing));
        EXPECT_FALSE(SelectElementOption(page, 0, missing));
        EXPECT_FALSE(DispatchElementEvent(page, "click", missing));
        // Index past the last match.
        EXPECT_FALSE(ClickElement(page, css ? "span.item" : "//span", 3));
    });
    // This page object was never connected to a tab, so there is nowhere to run the click, and the
    // call must report false.
    DevToolsPage detached;
    EXPECT_FALSE(ClickElement(detached, "#button"));
}

}  // namespace
}  // namespace korvex::devtools
