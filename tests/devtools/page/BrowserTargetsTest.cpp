/*
 * Runs the browser-level calls that list, find, open, close and attach page targets against a live
 * headless browser, and ends with the answers they give when nothing listens. The fixture takes a
 * copy of the shared environment's browser object before each test, so the tests meet whatever
 * tabs are already open; counts are compared with a value read at the start and not with fixed
 * numbers. ScopedTarget holds a tab open for the length of a scope. Changes in the browser's list
 * are mostly awaited with WaitUntil, since a tab need not appear or vanish at the moment of the
 * call.
 */
#include "devtools/cdp/Automation.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/page/DevToolsBrowser.h"
#include "tests/devtools/support/HeadlessChromium.h"
#include "tests/support/UnusedPort.h"
#include "tests/devtools/page/support/PageTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvex::devtools {
namespace {

using testing::PageTestEnvironment;
using testing::ScopedTarget;
using testing::WaitUntil;

class BrowserTargetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests need not check
        // the environment again.
        ASSERT_TRUE(PageTestEnvironment::Get().Ready());
        browser = PageTestEnvironment::Get().Browser();
    }

    std::vector<std::string> PageIds() const
    {
        std::vector<std::string> ids;
        browser.ListPageIds(ids);
        return ids;
    }

    DevToolsBrowser browser;
};

TEST_F(BrowserTargetsTest, CountsPagesButNotFrameTargets)
{
    // Other tabs may be open already, so the later checks use this count plus one.
    const int before = browser.CountPageTargets();
    ASSERT_GE(before, 1);
    ScopedTarget frames(PageTestEnvironment::Get().PageUrl("/frames.html?tag=" + PageTestEnvironment::NewTag()));
    ASSERT_TRUE(frames.Opened());
    ASSERT_TRUE(frames.Page().IsLoadComplete(20000));
    FrameList children;
    // The single child is the cross-site frame, which the browser lists as a target of its own.
    // Its id is the first part of the frame key. Opening this page thus adds two targets but only
    // one page, which is why the counts below expect before + 1 and not before + 2.
    ASSERT_EQ(frames.Page().ListChildFrameTargets(children), 1);
    const std::string frameTargetId(KeyFirstPart(children[0].frameKey));

    EXPECT_EQ(browser.CountPageTargets(), before + 1);
    std::vector<DevToolsPage> pages;
    EXPECT_EQ(browser.ListTargets(pages), before + 1);
    EXPECT_TRUE(std::none_of(pages.begin(), pages.end(),
                             [&](const DevToolsPage& p) { return p.targetId == frameTargetId; }));
    EXPECT_EQ(PageIds().size(), static_cast<std::size_t>(before + 1));

    // Starts as true so that the miss has to write false; a flag left alone would fail the check.
    bool found = true;
    EXPECT_EQ(browser.FindPageById(frameTargetId, found).webSocketUrl, "");
    EXPECT_FALSE(found);
    const DevToolsPage byId = browser.FindPageById(frames.Id(), found);
    EXPECT_TRUE(found);
    EXPECT_EQ(byId.targetId, frames.Id());
    const DevToolsPage byText = browser.FindPageByUrlAndTitle("/frames.html", "Frames", found);
    EXPECT_TRUE(found);
    EXPECT_EQ(byText.targetId, frames.Id());
    // The address part still matches here, so only the title can cause the miss: both conditions
    // have to hold.
    browser.FindPageByUrlAndTitle("/frames.html", "no such title", found);
    EXPECT_FALSE(found);
}

TEST_F(BrowserTargetsTest, ListTargetsKeepsLiveObjectsAndDropsClosedOnes)
{
    auto first = std::make_unique<ScopedTarget>();
    ScopedTarget second;
    ASSERT_TRUE(first->Opened());
    ASSERT_TRUE(second.Opened());

    std::vector<DevToolsPage> pages;
    const int listed = browser.ListTargets(pages);
    // The two tabs opened here and at least one that was there before.
    ASSERT_GE(listed, 3);
    auto kept = std::find_if(pages.begin(), pages.end(), [&](const DevToolsPage& p) { return p.targetId == second.Id(); });
    ASSERT_NE(kept, pages.end());
    // Connecting gives this entry state that a newly listed one does not have. The second
    // ListTargets call must carry it over, which the comparison with keptConnection shows.
    ASSERT_TRUE(kept->EnsureConnected());
    const ConnectionId keptConnection = kept->connectionId;
    auto closing = std::find_if(pages.begin(), pages.end(), [&](const DevToolsPage& p) { return p.targetId == first->Id(); });
    ASSERT_NE(closing, pages.end());
    ASSERT_TRUE(closing->EnsureConnected());
    const ConnectionId closedConnection = closing->connectionId;

    const std::string closedId = first->Id();
    // One tab goes and another comes, so the total stays the same: listed - 1 + 1. An equal count
    // alone would prove little, hence the checks by id further down.
    first.reset();
    ScopedTarget third;
    ASSERT_TRUE(third.Opened());

    // The same vector goes in again and is merged with the browser's answer: the closed target's
    // entry leaves and its connection ends, the entry of second stays with its connection, and
    // third is added at the end, unconnected and untouched.
    EXPECT_EQ(browser.ListTargets(pages), listed);
    EXPECT_TRUE(std::none_of(pages.begin(), pages.end(), [&](const DevToolsPage& p) { return p.targetId == closedId; }));
    EXPECT_TRUE(WaitUntil([&] { return !IsConnectionAlive(closedConnection); }));
    // Searched for again because the call may have moved or erased elements, which invalidates the
    // earlier iterator.
    kept = std::find_if(pages.begin(), pages.end(), [&](const DevToolsPage& p) { return p.targetId == second.Id(); });
    ASSERT_NE(kept, pages.end());
    EXPECT_EQ(kept->connectionId, keptConnection);
    EXPECT_TRUE(IsConnectionAlive(keptConnection));
    EXPECT_EQ(pages.back().targetId, third.Id());
    EXPECT_EQ(pages.back().connectionId, 0);
    EXPECT_TRUE(pages.back().untouched);
}

TEST_F(BrowserTargetsTest, ObjectsOfOneTargetShareTheConnection)
{
    ScopedTarget target;
    ASSERT_TRUE(target.Opened());
    DevToolsPage& page = target.Page();
    ASSERT_TRUE(page.EnsureConnected());
    EXPECT_GT(BrowserMajorVersion(), 0);

    // The copy takes the connection id along, while other starts from nothing but the address and
    // still has to end up on the connection that is already open.
    DevToolsPage copy = page;
    DevToolsPage other;
    other.AttachByWebSocketUrl(page.webSocketUrl);
    ASSERT_TRUE(other.EnsureConnected());
    EXPECT_EQ(other.connectionId, page.connectionId);
    EXPECT_EQ(other.connectionKey, page.connectionKey);

    // Closing it through one object ends it for all; the next command connects again.
    const ConnectionId shared = page.connectionId;
    other.Disconnect();
    EXPECT_EQ(other.connectionId, 0);
    EXPECT_EQ(other.targetId, "");
    EXPECT_TRUE(WaitUntil([&] { return !IsConnectionAlive(shared); }));
    // The copy still holds the id of the ended connection. Evaluate has to notice that and connect
    // anew, so the id afterwards differs from the shared one.
    EXPECT_TRUE(copy.Evaluate("1"));
    EXPECT_NE(copy.connectionId, shared);
}

TEST_F(BrowserTargetsTest, NewTargetWithAndWithoutAddress)
{
    DevToolsPage blank;
    const std::string blankId = browser.NewTarget("", blank);
    ASSERT_FALSE(blankId.empty());
    EXPECT_EQ(blank.targetId, blankId);
    EXPECT_EQ(blank.GetTargetUrl(), "about:blank");
    EXPECT_EQ(blank.GetTargetType(), "page");

    DevToolsPage plain;
    const std::string address = PageTestEnvironment::Get().PageUrl("/plain.html");
    const std::string plainId = browser.NewTarget(address, plain);
    ASSERT_FALSE(plainId.empty());
    ASSERT_TRUE(plain.IsLoadComplete(20000));
    EXPECT_EQ(plain.GetTargetUrl(), address);
    // Polled, as a loaded document does not promise that the target list already carries its
    // title. The value read here is also the one that GetTargetTitle must still return after the
    // target is closed.
    EXPECT_TRUE(WaitUntil([&] { return plain.GetTargetTitle() == "Plain"; }));

    browser.ActivateTarget(plainId);
    browser.CloseTarget(plainId);
    browser.CloseTarget(blankId);
    // Both ids have to be gone from one and the same listing before the checks on a closed target
    // make sense.
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> ids = PageIds();
        return std::find(ids.begin(), ids.end(), plainId) == ids.end() &&
               std::find(ids.begin(), ids.end(), blankId) == ids.end();
    }));
    // A target that went away keeps what was read last.
    EXPECT_EQ(plain.GetTargetTitle(), "Plain");
    EXPECT_EQ(plain.GetTargetType(), "page");
    EXPECT_FALSE(plain.IsTargetListed());
    EXPECT_FALSE(plain.EnsureConnected());
}

TEST_F(BrowserTargetsTest, VersionAndAttachByPort)
{
    const BrowserVersionInfo version = browser.GetVersionInfo();
    // Searched for and not compared from the start, so that both "Chrome/" and "HeadlessChrome/"
    // fit.
    EXPECT_NE(version.browser.find("Chrome/"), std::string::npos);
    EXPECT_DOUBLE_EQ(version.protocolVersion, 1.3);
    EXPECT_NE(version.userAgent, "");
    EXPECT_NE(version.v8Version, "");
    EXPECT_NE(version.webSocketDebuggerUrl.find("ws://127.0.0.1:"), std::string::npos);

    ScopedTarget target;
    ASSERT_TRUE(target.Opened());
    DevToolsPage page;
    // A port and an id are enough to arrive at the same socket address as the opened target; an id
    // that the browser does not list gives false.
    EXPECT_TRUE(page.AttachByPort(browser.GetPort(), target.Id()));
    EXPECT_EQ(page.webSocketUrl, target.Page().webSocketUrl);
    EXPECT_FALSE(page.AttachByPort(browser.GetPort(), "NOSUCHTARGET"));
}

// Runs last in this binary's order of definition: it leaves the page targets it found. Only the
// targets this object opened are closed as extra ones, never one opened elsewhere.
TEST_F(BrowserTargetsTest, CloseExtraTargetsClosesOnlyTheTargetsItOpened)
{
    // Not opened through the fixture's browser member, so it has to survive both CloseExtraTargets
    // calls.
    ScopedTarget elsewhere;
    ASSERT_TRUE(elsewhere.Opened());
    std::vector<std::string> before;
    // The list is assigned inside the condition, so before holds exactly the listing that passed:
    // this tab and at least one more.
    ASSERT_TRUE(WaitUntil([&] {
        before = PageIds();
        return before.size() >= 2;
    }));
    DevToolsPage kept;
    DevToolsPage extra;
    const std::string keptId = browser.NewTarget("", kept);
    const std::string extraId = browser.NewTarget("", extra);
    ASSERT_FALSE(keptId.empty());
    ASSERT_FALSE(extraId.empty());
    ASSERT_TRUE(WaitUntil([&] { return PageIds().size() == before.size() + 2; }));

    // With n pages in before there are now n + 2. Keeping keptId leaves n + 1, and the later call
    // without an id brings the list back to n.
    browser.CloseExtraTargets(keptId);
    std::vector<std::string> expected = before;
    expected.push_back(keptId);
    // Both sides are sorted so that only the set of ids counts, not the order in which the browser
    // lists them.
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(WaitUntil([&] {
        std::vector<std::string> now = PageIds();
        std::sort(now.begin(), now.end());
        return now == expected;
    }));

    browser.CloseExtraTargets();
    std::sort(before.begin(), before.end());
    EXPECT_TRUE(WaitUntil([&] {
        std::vector<std::string> now = PageIds();
        std::sort(now.begin(), now.end());
        return now == before;
    }));
    DevToolsPage first;
    EXPECT_TRUE(browser.GetFirstPage(first));
}

TEST(DevToolsBrowserWithoutBrowser, NothingListening)
{
    DevToolsBrowser browser;
    DevToolsPage page;
    EXPECT_FALSE(browser.WaitForPageTarget(1000));  // no port yet
    EXPECT_FALSE(browser.GetFirstPage(page));

    browser.SetPort(0, kTransportFetch);
    EXPECT_EQ(browser.GetPort(), 0);
    // A port number without a listener, so the calls below have somewhere to ask but get no
    // answer.
    browser.SetPort(korvex::test::UnusedPort(), kTransportFetch);
    EXPECT_EQ(browser.CountPageTargets(), 0);
    // Without an answer the wait has to use up its whole time, so at least 2500 ms must pass
    // before it returns false.
    const std::int64_t start = MillisecondClock();
    EXPECT_FALSE(browser.WaitForPageTarget(2500));
    EXPECT_GE(MillisecondClock() - start, 2500);
    std::vector<DevToolsPage> pages(2);
    EXPECT_EQ(browser.ListTargets(pages), 2);  // no answer leaves the list as it was
    EXPECT_EQ(browser.NewTarget("", page), "");
    EXPECT_FALSE(browser.CloseBrowser());
}

}  // namespace
}  // namespace korvex::devtools
