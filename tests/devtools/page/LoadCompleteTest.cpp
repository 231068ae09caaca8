/*
 * Checks when a page counts as loaded: after a navigation, with slow resources, in a new tab,
 * after a reload, and when time runs out or the worker is stopped. Navigating marks the document
 * being left, so its state reads "completeold" and cannot pass for the new document's "complete".
 * The untouched flag picks the rule: while it is true the frames' own contexts are asked, and once
 * the object has navigated the marker decides. New tags make each slow request recognizable, so
 * Served can show that the wait really covered it.
 */
#include "devtools/cdp/Automation.h"
#include "devtools/page/DevToolsPage.h"
#include "devtools/page/PageScripts.h"
#include "platform/core/Worker.h"
#include "tests/devtools/page/support/PageTestEnvironment.h"

#include <gtest/gtest.h>

#include <stop_token>

namespace korvex::devtools {
namespace {

using testing::PageTestEnvironment;
using testing::ScopedTarget;

class LoadCompleteTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PageTestEnvironment::Get().Ready()); }

    static std::string ReadyState(DevToolsPage& page)
    {
        EvaluationResult result;
        // The outcome of the call is not checked here: a failed one leaves the result empty, so
        // the caller gets an empty string that matches no state.
        page.Evaluate(kReadyStateScript, {}, &result);
        return result.stringValue;
    }
};

TEST_F(LoadCompleteTest, TheDocumentLeftBehindDoesNotCount)
{
    ScopedTarget target(PageTestEnvironment::Get().PageUrl("/plain.html"));
    ASSERT_TRUE(target.Opened());
    DevToolsPage& page = target.Page();
    ASSERT_TRUE(page.IsLoadComplete(20000));

    const std::string tag = PageTestEnvironment::NewTag();
    ASSERT_TRUE(page.Navigate(PageTestEnvironment::Get().PageUrl("/late.html?tag=" + tag)));
    EXPECT_FALSE(page.untouched);
    // The new document is still on its way: the old one answers, marked.
    if (!PageTestEnvironment::Get().Served(tag)) {
        // Compared only while the new document has not been served; after that it may already have
        // replaced the old one, and the check would depend on timing.
        EXPECT_EQ(ReadyState(page), "completeold");
    }

    ASSERT_TRUE(page.IsLoadComplete(20000));
    EXPECT_TRUE(PageTestEnvironment::Get().Served(tag));
    EXPECT_EQ(ReadyState(page), "complete");
    EXPECT_EQ(page.GetTitle(), "Late");
}

TEST_F(LoadCompleteTest, ASlowResourceKeepsThePageIncomplete)
{
    ScopedTarget target;
    ASSERT_TRUE(target.Opened());
    DevToolsPage& page = target.Page();
    const std::string tag = PageTestEnvironment::NewTag();
    ASSERT_TRUE(page.Navigate(PageTestEnvironment::Get().PageUrl("/slow.html?tag=" + tag)));
    // Returning true before the slow request was served would be too early, which the check of the
    // tag below would reveal.
    ASSERT_TRUE(page.IsLoadComplete(20000));
    EXPECT_TRUE(PageTestEnvironment::Get().Served(tag));
}

TEST_F(LoadCompleteTest, AReferrerReachesTheDocument)
{
    ScopedTarget target;
    ASSERT_TRUE(target.Opened());
    DevToolsPage& page = target.Page();
    // Of the same origin as the page, so the browser's default policy passes on the full address;
    // for another origin it would be cut down to the origin.
    const std::string referrer = PageTestEnvironment::Get().PageUrl("/from-here");
    ASSERT_TRUE(page.Navigate(PageTestEnvironment::Get().PageUrl("/plain.html"), referrer));
    ASSERT_TRUE(page.IsLoadComplete(20000));
    EvaluationResult result;
    ASSERT_TRUE(page.Evaluate("document.referrer", {}, &result));
    EXPECT_EQ(result.stringValue, referrer);
}

TEST_F(LoadCompleteTest, AnUntouchedPageUsesTheContextRule)
{
    ScopedTarget target(PageTestEnvironment::Get().PageUrl("/plain.html"));
    ASSERT_TRUE(target.Opened());
    DevToolsPage& page = target.Page();
    // Opening a tab with an address does not count as a navigation by this object. The rest of the
    // test depends on the flag still being true.
    ASSERT_TRUE(page.untouched);
    ASSERT_TRUE(page.IsLoadComplete(20000));

    // The marker is ignored by the context rule, which asks every frame's own context instead ...
    ASSERT_TRUE(page.Evaluate(kMarkStaleDocumentScript));
    ASSERT_EQ(ReadyState(page), "completeold");
    EXPECT_TRUE(page.IsLoadComplete(20000));

    // ... while a page this object navigated takes the marker as the document it left.
    DevToolsPage navigated = page;
    // Changed by hand on a copy, so both rules judge the same marked document: the original counts
    // as complete, while the copy waits for a new document that never comes and gives up after
    // 2500 ms.
    navigated.untouched = false;
    EXPECT_FALSE(navigated.IsLoadComplete(2500));
}

TEST_F(LoadCompleteTest, AFreshTargetWaitsForItsFirstDocument)
{
    // Until the first document arrives the target shows an empty one, which reads "complete".
    const std::string tag = PageTestEnvironment::NewTag();
    ScopedTarget target(PageTestEnvironment::Get().PageUrl("/late.html?tag=" + tag));
    ASSERT_TRUE(target.Opened());
    ASSERT_TRUE(target.Page().IsLoadComplete(20000));
    EXPECT_TRUE(PageTestEnvironment::Get().Served(tag));
    EXPECT_EQ(target.Page().GetTitle(), "Late");
}

TEST_F(LoadCompleteTest, GivesUpWhenTheTimeIsUp)
{
    ScopedTarget target;
    ASSERT_TRUE(target.Opened());
    DevToolsPage& page = target.Page();
    ASSERT_TRUE(page.Navigate(PageTestEnvironment::Get().PageUrl("/hang.html")));
    // Taken after Navigate, so that only the wait is measured.
    const std::int64_t start = MillisecondClock();
    EXPECT_FALSE(page.IsLoadComplete(2500));
    EXPECT_GE(MillisecondClock() - start, 2500);
}

TEST_F(LoadCompleteTest, ReloadAndHistory)
{
    ScopedTarget target(PageTestEnvironment::Get().PageUrl("/plain.html"));
    ASSERT_TRUE(target.Opened());
    DevToolsPage& page = target.Page();
    ASSERT_TRUE(page.IsLoadComplete(20000));
    // The new title lives only in the current document, so reading "Plain" again proves that the
    // reload brought a fresh one.
    ASSERT_TRUE(page.SetTitle("changed"));
    ASSERT_TRUE(page.Reload(1));
    ASSERT_TRUE(page.IsLoadComplete(20000));
    EXPECT_EQ(page.GetTitle(), "Plain");

    ASSERT_TRUE(page.Navigate(PageTestEnvironment::Get().PageUrl("/child.html")));
    // Awaited so that the history holds two finished entries, Plain and then Child, before the
    // steps back and forward.
    ASSERT_TRUE(page.IsLoadComplete(20000));
    ASSERT_TRUE(page.GoBack());
    // The title is polled because the change of document need not be done when the history call
    // returns.
    EXPECT_TRUE(testing::WaitUntil([&] { return page.GetTitle() == "Plain"; }));
    ASSERT_TRUE(page.GoForward());
    EXPECT_TRUE(testing::WaitUntil([&] { return page.GetTitle() == "Child"; }));
}

TEST_F(LoadCompleteTest, AStoppedWorkerEndsTheWaitAtOnce)
{
    ScopedTarget target;
    ASSERT_TRUE(target.Opened());
    DevToolsPage& page = target.Page();
    ASSERT_TRUE(page.Navigate(PageTestEnvironment::Get().PageUrl("/hang.html")));
    std::stop_source stop;
    // Requested before the wait begins, so IsLoadComplete has to look at the state of the token
    // and not only react to a later change.
    stop.request_stop();
    platform::ScopedStopToken stopped(stop.get_token());
    const std::int64_t start = MillisecondClock();
    EXPECT_FALSE(page.IsLoadComplete(60000));
    // Far below the 60 seconds allowed, so the wait cannot have run to its limit.
    EXPECT_LT(MillisecondClock() - start, 10000);
}

}  // namespace
}  // namespace korvex::devtools
