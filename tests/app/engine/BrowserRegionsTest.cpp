#include "EngineFixture.h"
#include "Recorders.h"
#include "app/engine/BrowserRegions.h"
#include "app/engine/CommentCollection.h"
#include "devtools/cdp/Automation.h"
#include "devtools/launch/ChromeLocator.h"
#include "devtools/launch/ListeningSockets.h"
#include "devtools/session/BrowserStartup.h"
#include "tests/devtools/launch/StartedProcess.h"
#include "tests/devtools/support/WaitUntil.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnusedPort.h"
#include "tools/sampleservice/SampleData.h"

#include <algorithm>
#include <atomic>
#include <memory>

using korvex::engine::BrowserRegions;
using korvex::engine::CollectionEndReason;
using korvex::engine::CommentCollection;
using korvex::test::CollectionRecorder;

// The collection with its regions read from the sample service's profile pages in a headless
// Chromium that the test starts on a free port of its own.
class BrowserRegionsTest : public korvex::test::EngineFixture {
protected:
    static void SetUpTestSuite() { korvex::devtools::InitAutomation({}); }

    void SetUp() override
    {
        EngineFixture::SetUp();
        const int processId = korvex::devtools::InitialiseBrowser(
            session, korvex::devtools::FindChromePath(), port, runDirectory.Path(),
            {"--headless=new", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
             "--disable-sync"});
        browser = std::make_unique<korvex::devtools::testing::StartedProcess>(processId);
        ASSERT_GT(processId, 0);
        auto settings = service.Settings();
        settings.commentsPerPage = 4;
        service.SetSettings(settings);
    }

    void TearDown() override
    {
        browser.reset();
        EngineFixture::TearDown();
    }

    // The browser is killed; once it no longer holds its port, it is gone for good.
    void KillBrowser()
    {
        ASSERT_TRUE(browser->End());
        ASSERT_TRUE(korvex::devtools::testing::WaitUntil([&] { return korvex::devtools::IsPortFree(port); }));
    }

    CollectionRecorder Collect(const std::string& videoId)
    {
        BrowserRegions regions(session, config.profilePageAddress, gone);
        CollectionRecorder recorder;
        CommentCollection({videoId, 1}, config, regions, fast).Run(recorder);
        return recorder;
    }

    const int port = korvex::test::UnusedPort();
    korvex::test::TempFolder runDirectory;
    korvex::devtools::PageSession session;
    std::unique_ptr<korvex::devtools::testing::StartedProcess> browser;
    std::atomic<bool> gone{false};
};

TEST_F(BrowserRegionsTest, EachRegionIsReadFromItsCommentersProfilePage)
{
    const CollectionRecorder recorder = Collect("7001");
    ASSERT_EQ(recorder.comments.size(), 4u);
    int found = 0;
    for (const korvex::engine::Comment& comment : recorder.comments) {
        EXPECT_EQ(comment.region, korvex::sampleservice::RegionFor(comment.secUid)) << comment.secUid;
        found += comment.region.empty() ? 0 : 1;
    }
    EXPECT_GT(found, 0);
    EXPECT_EQ(recorder.figures.regionsLookedUp, 4);
    EXPECT_EQ(recorder.figures.regionsFound, found);
    EXPECT_FALSE(gone.load());

    std::vector<std::string> profiles;
    for (const auto& request : service.Requests())
        if (request.path != "/api.php")
            profiles.push_back(request.path);
    ASSERT_FALSE(profiles.empty());
    EXPECT_EQ(profiles.front(), "/user/" + recorder.comments.front().secUid);
}

// The first lookup after the browser died finds it gone and says so once; the other lookups of
// that collection, and of the next one, are skipped until whoever initialises the browser clears
// the flag.
TEST_F(BrowserRegionsTest, ABrowserThatDiedIsFoundOnceAndLookupsAreSkippedFromThenOn)
{
    KillBrowser();
    const CollectionRecorder first = Collect("7002");
    EXPECT_EQ(first.end.reason, CollectionEndReason::Finished);
    ASSERT_EQ(first.events.size(), 1 + 1 + 4 * 2 + 1 + 1u);
    EXPECT_EQ(first.events[3], "browser lost");
    EXPECT_EQ(std::count(first.events.begin(), first.events.end(), "browser lost"), 1);
    EXPECT_EQ(first.figures.regionsLookedUp, 1);
    EXPECT_TRUE(gone.load());

    const CollectionRecorder next = Collect("7003");
    EXPECT_EQ(std::count(next.events.begin(), next.events.end(), "browser lost"), 0);
    EXPECT_EQ(next.figures.regionsLookedUp, 0);
    for (const korvex::engine::Comment& comment : next.comments)
        EXPECT_EQ(comment.region, "");
}
