#include "devtools/page/DevToolsBrowser.h"
#include "tests/devtools/support/HeadlessChromium.h"
#include "tests/devtools/page/support/PageTestEnvironment.h"

#include <gtest/gtest.h>

namespace korvex::devtools {
namespace {

// A browser of its own, since closing it is the point.
TEST(CloseBrowserTest, TheBrowserGoesAway)
{
    ASSERT_TRUE(testing::PageTestEnvironment::Get().Ready());  // the automation layer is set up
    testing::HeadlessChromium chromium;
    ASSERT_TRUE(chromium.Started());
    DevToolsBrowser browser;
    browser.SetPort(chromium.Port(), kTransportFetch);
    ASSERT_TRUE(browser.WaitForPageTarget(30000));

    EXPECT_TRUE(browser.CloseBrowser());
    EXPECT_EQ(browser.CountPageTargets(), 0);
    DevToolsPage page;
    EXPECT_FALSE(browser.GetFirstPage(page));
    EXPECT_FALSE(browser.CloseBrowser());
}

}  // namespace
}  // namespace korvex::devtools
