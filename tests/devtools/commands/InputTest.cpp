// Keyboard, mouse and touch input against a headless Chromium, read from the page's own listeners.
#include "devtools/commands/DevToolsCommands.h"
#include "tests/devtools/commands/support/CommandsTestBed.h"
#include "tests/devtools/support/WaitUntil.h"

#include <gtest/gtest.h>

namespace korvex::devtools::testing {
namespace {

// Gives each test a tab of its own with the input page loaded. The page's listeners write what
// they receive to __events as text, which the helpers read back.
class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here ends the setup, and the test body is then not run.
        ASSERT_TRUE(tab.Opened());
        ASSERT_TRUE(tab.Load("/input.html"));
    }

    // The events of the page whose text starts with `kind`, once `count` of them arrived.
    std::string Events(std::size_t count, const std::string& kind = "")
    {
        const std::string matching = "__events.filter(e => e.startsWith('" + kind + "'))";
        // The leading 0 keeps the conversion from throwing when the page returns no number: "3" is
        // read as 03, an empty text as 0. The outcome of the wait is ignored, so after a timeout
        // the caller's comparison shows the events that did arrive.
        WaitUntil([&] { return std::stoul("0" + tab.Text(matching + ".length")) >= count; });
        return tab.Text(matching + ".join(' ')");
    }

    // Also empties the event list, after focusing, so that events of earlier steps do not count in
    // the next check.
    void Focus(const std::string& id) { ASSERT_EQ(tab.Text("document.getElementById('" + id + "').focus(), __events = [], 'focused'"), "focused"); }

    Tab tab;
    // Refers to the tab above and is initialised from it, so it must stay declared after it.
    DevToolsPage& page = tab.Page();
};

TEST_F(Input, TypedTextGivesTheKeyEventsAndTheText)
{
    Focus("text");
    // Down and up are asked for, so each of the three characters gives three events, nine in all.
    ASSERT_TRUE(TypeText(page, "Ab!", {0, 0}, true));
    EXPECT_EQ(Events(9),
              "keydown:A:- keypress:A:- keyup:A:- keydown:b:- keypress:b:- keyup:b:- "
              "keydown:!:shift keypress:!:shift keyup:!:shift");
    EXPECT_EQ(tab.Text("document.getElementById('text').value"), "Ab!");
}

TEST_F(Input, InsertedTextTakesAnyLanguage)
{
    Focus("area");
    // Inserted text does not go through the key table, so characters that typing refuses, such as
    // 中, are accepted.
    ASSERT_TRUE(InsertText(page, "中文输入 ✓"));
    EXPECT_EQ(tab.Text("document.getElementById('area').value"), "中文输入 ✓");
}

TEST_F(Input, EnterSubmitsTheForm)
{
    Focus("text");
    ASSERT_TRUE(PressKey(page, *KeyRowOf("\r\n"), 0, true));
    EXPECT_TRUE(WaitUntil([&] { return tab.Text("window.__submitted") == "1"; }));
}

TEST_F(Input, MouseButtonsAndTheWheel)
{
    Focus("text");
    ASSERT_TRUE(MouseClick(page, 100, 300, MouseButton::Middle));
    // Buttons other than the main one end in auxclick where the main one gives click.
    EXPECT_EQ(Events(3), "mousedown:1 mouseup:1 auxclick:1") << "a middle click is button 1 in the page";
    ASSERT_TRUE(MouseWheel(page, 100, 300, 0, 300));
    EXPECT_TRUE(WaitUntil([&] { return tab.Text("window.scrollY") == "300"; }));
}

TEST_F(Input, TapAndSwipeTouchTheirPlacesInOrder)
{
    ASSERT_TRUE(SetTouchEmulation(page, true, 1));
    Focus("text");
    ASSERT_TRUE(Tap(page, 50, 60));
    EXPECT_EQ(Events(2, "touch"), "touchstart:50,60 touchend:50,60") << "the browser adds mouse events of its own";
    Focus("text");
    // The third and fourth numbers are distances, not a place: 100 + 50 and 200 - 20 give the end
    // at 150,180.
    ASSERT_TRUE(Swipe(page, 100, 200, 50, -20, 200));
    // The browser may merge moves that come close together; start, end and their order stay.
    const std::string touches = "__events.filter(e => e.startsWith('touch'))";
    ASSERT_TRUE(WaitUntil([&] { return tab.Text(touches + ".pop()") == "touchend:150,180"; }));
    const std::string events = tab.Text(touches + ".join(' ')");
    EXPECT_EQ(events.rfind("touchstart:100,200 touchmove:", 0), 0u) << events;
    EXPECT_NE(events.find(" touchmove:150,180 touchend:150,180"), std::string::npos) << events;
    // Drops the start and end events, then splits "touchmove:120,192" at the colon and the comma
    // to get x = 120. Each x must exceed the one before, which fits only a swipe to the right.
    EXPECT_EQ(tab.Text(touches + ".slice(1, -1).map(e => Number(e.split(/[:,]/)[1])).every((x, i, all) => "
                       "i === 0 || x > all[i - 1])"),
              "true")
        << "moves go from the start towards the end: " << events;
}

}  // namespace
}  // namespace korvex::devtools::testing
