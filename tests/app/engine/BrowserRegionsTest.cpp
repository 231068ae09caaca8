/*
 * Checks region lookups against a real headless browser that reads profile pages from the sample
 * service. Each test starts its own browser; a collection or a single lookup then goes through a
 * BrowserRegions, and the outcome is compared with what the sample data says, with the requests
 * the service received and with the recorded events. What carries over from one BrowserRegions to
 * the next is the page session and the `gone` flag, both held by the fixture. RegionCacheTest puts
 * CachedRegions and a journal in front of the browser, so there the profile requests show which
 * answers came from the journal.
 */
#include "EngineFixture.h"
#include "Recorders.h"
#include "app/engine/BrowserRegions.h"
#include "app/engine/CachedRegions.h"
#include "app/engine/CommentCollection.h"
#include "app/journal/Journal.h"
#include "devtools/cdp/Automation.h"
#include "devtools/launch/ChromeLocator.h"
#include "devtools/launch/ListeningSockets.h"
#include "devtools/page/DevToolsBrowser.h"
#include "devtools/session/BrowserStartup.h"
#include "tests/devtools/launch/StartedProcess.h"
#include "tests/devtools/support/WaitUntil.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnusedPort.h"
#include "tools/sampleservice/SampleData.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

using korvex::engine::BrowserRegions;
using korvex::engine::CachedRegions;
using korvex::engine::CollectionEndReason;
using korvex::engine::CommentCollection;
using korvex::engine::RegionAnswer;
using korvex::engine::RegionOutcome;
using korvex::journal::Journal;
using korvex::test::CollectionRecorder;

// The collection with its regions read from the sample service's profile pages in a headless
// Chromium that the test starts on a free port of its own.
class BrowserRegionsTest : public korvex::test::EngineFixture {
protected:
    // GoogleTest calls this once for each suite, so it runs again for RegionCacheTest, which
    // inherits it.
    static void SetUpTestSuite() { korvex::devtools::InitAutomation({}); }

    void SetUp() override
    {
        EngineFixture::SetUp();
        const int processId = korvex::devtools::InitialiseBrowser(
            session, korvex::devtools::FindChromePath(), port, runDirectory.Path(),
            {"--headless=new", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
             "--disable-sync"});
        // Handed over before the process id is checked: TearDown runs even when SetUp fails, and
        // resets this pointer.
        browser = std::make_unique<korvex::devtools::testing::StartedProcess>(processId);
        ASSERT_GT(processId, 0);
        auto settings = service.Settings();
        // The counts below rest on this: one page gives 4 comments, the two pages of
        // RegionCacheTest give 8.
        settings.commentsPerPage = 4;
        service.SetSettings(settings);
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the browser is let go before the base fixture takes down what it
        // was started after.
        browser.reset();
        EngineFixture::TearDown();
    }

    // The browser is killed; once it no longer holds its port, it is gone for good.
    void KillBrowser()
    {
        // A failed ASSERT leaves only this helper; the calling test would carry on.
        ASSERT_TRUE(browser->End());
        ASSERT_TRUE(korvex::devtools::testing::WaitUntil([&] { return korvex::devtools::IsPortFree(port); }));
    }

    // Gives a new object on each call. `gone` is atomic and cannot be copied, so what one lookup
    // sets there is seen by the objects made later.
    BrowserRegions Regions() { return BrowserRegions(session, config.profilePageAddress, config.regionSelector, gone); }

    CollectionRecorder Collect(const std::string& videoId, long long pages, korvex::engine::RegionSource& regions)
    {
        CollectionRecorder recorder;
        CommentCollection({videoId, pages}, config, regions, fast).Run(recorder);
        return recorder;
    }

    // One page straight from the browser, with no journal in between, so each lookup of a
    // commenter has to open the profile page.
    CollectionRecorder Collect(const std::string& videoId)
    {
        BrowserRegions regions = Regions();
        return Collect(videoId, 1, regions);
    }

    // The profile pages the browser asked the service for, in order.
    std::vector<std::string> ProfileRequests() const
    {
        // Keeping only /user/ paths leaves out the comment requests to /api.php and whatever else
        // the browser fetches for itself. Order and repeats are kept, so callers can compare whole
        // lists.
        std::vector<std::string> paths;
        for (const auto& request : service.Requests())
            if (request.path.starts_with("/user/"))
                paths.push_back(request.path);
        return paths;
    }

    // GoogleTest builds a new fixture object for each test, so each gets a port of its own.
    // Members are destroyed in reverse order, which keeps runDirectory in place until browser and
    // session are gone.
    const int port = korvex::test::UnusedPort();
    korvex::test::TempFolder runDirectory;
    korvex::devtools::PageSession session;
    std::unique_ptr<korvex::devtools::testing::StartedProcess> browser;
    // Set by a lookup that finds the browser dead. No test here clears it, so within a test it
    // stays set.
    std::atomic<bool> gone{false};
};

TEST_F(BrowserRegionsTest, EachRegionIsReadFromItsCommentersProfilePage)
{
    const CollectionRecorder recorder = Collect("7001");
    ASSERT_EQ(recorder.comments.size(), 4u);
    // Counted from the comments themselves, then compared with the collection's own figure. At
    // least one must be found, or a run in which all regions were empty on both sides would pass.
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
    // front() on an empty vector is undefined, so an empty list has to end the test here.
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
    // The sum is 12, with two events for each of the four comments. It is a fatal check because
    // events[3] is read next.
    ASSERT_EQ(first.events.size(), 1 + 1 + 4 * 2 + 1 + 1u);
    // Fourth of the twelve events: the loss is told early in the run, not at its end.
    EXPECT_EQ(first.events[3], "browser lost");
    EXPECT_EQ(std::count(first.events.begin(), first.events.end(), "browser lost"), 1);
    // The lookup that discovers the loss still counts as one; the three comments after it add
    // nothing.
    EXPECT_EQ(first.figures.regionsLookedUp, 1);
    EXPECT_TRUE(gone.load());

    // This collection has a new BrowserRegions, so it can know of the loss only through `gone`. It
    // neither tells of it again nor counts a lookup.
    const CollectionRecorder next = Collect("7003");
    EXPECT_EQ(std::count(next.events.begin(), next.events.end(), "browser lost"), 0);
    EXPECT_EQ(next.figures.regionsLookedUp, 0);
    for (const korvex::engine::Comment& comment : next.comments)
        EXPECT_EQ(comment.region, "");
}

// A page counts as read only when it is the document the lookup's navigation produced, came with a
// 2xx status and the selector could be run on it: only then does an empty region mean that the
// commenter shows none. Anything else is a failed lookup with its cause, and right after a page that
// showed a region it never gives that region.
TEST_F(BrowserRegionsTest, APageIsReadOnlyWhenItIsTheDocumentAskedForAndOtherwiseTheLookupFails)
{
    using korvex::engine::LookupFailure;
    using korvex::sampleservice::FailureMode;
    // A second service with its own address, the target for the redirect that succeeds. A document
    // from another site still counts as read, since it is what the navigation led to.
    korvex::sampleservice::SampleDataService elsewhere;
    ASSERT_TRUE(elsewhere.Start(0));
    const std::vector<korvex::sampleservice::SampleComment> comments = korvex::sampleservice::VideoComments("7001");
    const std::string before = *comments[1].secUid;
    const std::string withRegion = *comments[0].secUid;
    const std::string withoutRegion = *comments[4].secUid;
    // `before` must show a region: it is loaded ahead of each case, and a region left over from it
    // could not be told from an empty answer if it had none.
    ASSERT_NE(korvex::sampleservice::RegionFor(before), "");
    // A valid selector that matches nothing, which counts as a page read with no region. The
    // incomplete "span.a83NyFJ4 >" in the table cannot be run at all, so that page counts as not
    // read.
    const std::string renamed = "#douyin-right-container span.renamed";
    // Each row is a page behaviour and the answer expected from it. The status is filled in for
    // error rows and the address for redirect rows; elsewhere they are 0 and empty. pageRead is
    // what separates "shows no region" from a failure, as region is empty in both.
    const struct {
        const char* name;
        std::string secUid;
        std::string selector;
        FailureMode mode;
        int status;
        std::string redirectTo;
        std::string region;
        bool pageRead;
        LookupFailure failure;
        std::string cause;
    } cases[] = {
        {"a region", withRegion, config.regionSelector, FailureMode::Normal, 0, "",
         korvex::sampleservice::RegionFor(withRegion), true, LookupFailure::None, ""},
        {"no region", withoutRegion, config.regionSelector, FailureMode::Normal, 0, "", "", true, LookupFailure::None, ""},
        {"a selector that matches nothing", withRegion, renamed, FailureMode::Normal, 0, "", "", true,
         LookupFailure::None, ""},
        {"a selector that cannot run", withRegion, "span.a83NyFJ4 >", FailureMode::Normal, 0, "", "", false,
         LookupFailure::Unreadable, ""},
        {"an error page", withRegion, config.regionSelector, FailureMode::Error, 500, "", "", false,
         LookupFailure::HttpStatus, "HTTP 500"},
        {"a page not found", withRegion, config.regionSelector, FailureMode::Error, 404, "", "", false,
         LookupFailure::HttpStatus, "HTTP 404"},
        {"a redirect the browser refuses", withRegion, config.regionSelector, FailureMode::Redirect, 0,
         "http://127.0.0.1:1", "", false, LookupFailure::NavigationRefused, ""},
        {"a redirect to another site's page", withRegion, config.regionSelector, FailureMode::Redirect, 0,
         elsewhere.BaseAddress(), korvex::sampleservice::RegionFor(withRegion), true, LookupFailure::None, ""},
        {"a page that never loads", withRegion, config.regionSelector, FailureMode::Hang, 0, "", "", false,
         LookupFailure::NotLoaded, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the defaults first, or the failure set by the previous row would also hit the
        // lookup of `before`. This drops the page size from SetUp too, which does not matter here
        // because no comments are collected.
        service.SetSettings(korvex::sampleservice::ServiceSettings{});
        // Leaves a page with a region in the tab. If the next navigation fails and the old
        // document were read instead, its region would turn up in the answer.
        const RegionAnswer shown = Regions().LookUp(before);
        ASSERT_EQ(shown.region, korvex::sampleservice::RegionFor(before)) << korvex::engine::LookupFailureText(shown);

        auto settings = service.Settings();
        settings.scope = korvex::sampleservice::FailureScope::Profile;
        settings.mode = c.mode;
        settings.errorStatus = c.status;
        settings.redirectTo = c.redirectTo;
        service.SetSettings(settings);
        // Built directly instead of through Regions() because the selector differs by row and a
        // time of four seconds is passed.
        BrowserRegions regions(session, config.profilePageAddress, c.selector, gone, std::chrono::seconds(4));
        const RegionAnswer answer = regions.LookUp(c.secUid);
        EXPECT_TRUE(answer.lookedUp);
        EXPECT_EQ(answer.region, c.region);
        EXPECT_EQ(answer.pageRead, c.pageRead);
        EXPECT_EQ(answer.failure, c.failure) << korvex::engine::LookupFailureText(answer);
        // An empty cause in the table means that the text is not checked, not that it must be
        // empty.
        if (!c.cause.empty()) {
            EXPECT_EQ(answer.cause, c.cause);
        }
        // A failure decides before the region does. "an error page" has an empty region but is
        // Failed because of its HttpStatus; "no region" has the same empty region with no failure,
        // so it is NoRegion.
        EXPECT_EQ(korvex::engine::OutcomeOf(answer), c.failure != LookupFailure::None ? RegionOutcome::Failed
                                                      : c.region.empty()                ? RegionOutcome::NoRegion
                                                                                        : RegionOutcome::Found);
        // A page that fails is not a browser that died. Were the flag set here, the lookups of the
        // rows that follow would be skipped.
        EXPECT_FALSE(gone.load());
    }
    service.SetSettings(korvex::sampleservice::ServiceSettings{});
}

// Lookups run in a tab the program opened for itself: a tab of the user's (or of another program)
// is never navigated, and a tab of its own that was closed in the browser is replaced.
TEST_F(BrowserRegionsTest, LookupsUseTheProgramsOwnTabAndReplaceItWhenItIsClosed)
{
    // A separate connection to the same browser, made without the session, so its tab is one that
    // the session did not open.
    korvex::devtools::DevToolsBrowser user;
    user.SetPort(port, korvex::devtools::kTransportFetch);
    korvex::devtools::DevToolsPage usersTab;
    const std::string usersAddress = service.BaseAddress() + "/user/the-users-own-tab";
    const std::string usersTabId = user.NewTarget(usersAddress, usersTab);
    ASSERT_FALSE(usersTabId.empty());

    const std::vector<korvex::sampleservice::SampleComment> comments = korvex::sampleservice::VideoComments("7001");
    const std::string first = *comments[0].secUid;
    const std::string second = *comments[1].secUid;
    EXPECT_EQ(Regions().LookUp(first).region, korvex::sampleservice::RegionFor(first));
    std::string ownTab;
    {
        // The lease lives only in this block. Its tab id is copied out, and the page is given back
        // before the lookup below needs it.
        std::optional<korvex::devtools::PageSession::Lease> lease = session.Acquire();
        ASSERT_TRUE(lease);
        ownTab = lease->Page().targetId;
    }
    ASSERT_FALSE(ownTab.empty());
    EXPECT_NE(ownTab, usersTabId);
    user.CloseTarget(ownTab);
    // Closing may not be finished when the call returns. Waiting until the tab is no longer listed
    // makes sure that the next lookup meets a closed tab and not one about to close.
    ASSERT_TRUE(korvex::devtools::testing::WaitUntil([&] {
        bool listed = false;
        user.FindPageById(ownTab, listed);
        return !listed;
    }));

    // A closed tab must lead to a normal answer, neither a failed lookup nor, as checked at the
    // end, a browser taken for gone.
    const RegionAnswer answer = Regions().LookUp(second);
    EXPECT_EQ(answer.failure, korvex::engine::LookupFailure::None) << korvex::engine::LookupFailureText(answer);
    EXPECT_EQ(answer.region, korvex::sampleservice::RegionFor(second));
    bool listed = false;
    korvex::devtools::DevToolsPage users = user.FindPageById(usersTabId, listed);
    ASSERT_TRUE(listed);
    // Fetches the tab's current details before its address is compared, so that a navigation made
    // by the lookups would show.
    users.RefreshTargetInfo();
    EXPECT_EQ(users.url, usersAddress);
    EXPECT_FALSE(gone.load());
}

// Failed lookups are counted, each comment keeps its outcome, the observer hears once after three
// in a row, the collection goes on, and no failure is kept in the journal as "shows no region".
TEST_F(BrowserRegionsTest, FailedLookupsAreCountedToldOnceAndNeverKeptAsNoRegion)
{
    auto settings = service.Settings();
    // Limits the failure to profile pages. The comments themselves still arrive, so the collection
    // can finish.
    settings.scope = korvex::sampleservice::FailureScope::Profile;
    settings.mode = korvex::sampleservice::FailureMode::Error;
    settings.errorStatus = 404;
    // The first three profile requests get the 404 and the fourth is answered normally: three
    // failures in a row, then a lookup that works.
    settings.remaining = 3;
    service.SetSettings(settings);
    korvex::test::TempFolder journalFolder;
    korvex::journal::JournalOpening opening =
        Journal::Open(journalFolder.Path() / "journal.sqlite3", korvex::engine::SystemEpochSeconds());
    ASSERT_TRUE(opening.journal);
    BrowserRegions pages = Regions();
    // The cache sits in front of the browser as in a real collection, with a max age of 86400
    // seconds. Failures therefore pass through the code that could store them.
    CachedRegions regions(pages, opening.journal.get(), 24 * 3600);
    const CollectionRecorder recorder = Collect("7001", 1, regions);

    EXPECT_EQ(recorder.end.reason, CollectionEndReason::Finished);
    ASSERT_EQ(recorder.comments.size(), 4u);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "regions failing"), 1);
    const auto told = std::find(recorder.events.begin(), recorder.events.end(), "regions failing");
    // comments[2] is the third comment, so the notice falls between its failed lookup and its
    // "done" event. A notice after two failures or after the whole page would be followed by
    // something else.
    EXPECT_EQ(*(told + 1), "done " + recorder.comments[2].uid + " ") << "right after the third lookup";
    EXPECT_EQ(recorder.figures.regionsFailed, 3);
    EXPECT_EQ(recorder.figures.regionsLookedUp, 4);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(recorder.comments[i].region, "") << i;
        EXPECT_EQ(recorder.comments[i].regionOutcome, RegionOutcome::Failed) << i;
        // Compared with nullopt, not with an empty text: an empty text would itself be an entry,
        // and later collections would take it as the commenter's answer for as long as it is
        // valid.
        EXPECT_EQ(opening.journal->CachedRegion(recorder.comments[i].secUid, 3600, korvex::engine::SystemEpochSeconds()),
                  std::nullopt)
            << i;
    }
    // The region may be empty if this commenter shows none, so the outcome is only required not to
    // be Failed.
    EXPECT_EQ(recorder.comments[3].region, korvex::sampleservice::RegionFor(recorder.comments[3].secUid));
    EXPECT_NE(recorder.comments[3].regionOutcome, RegionOutcome::Failed);
}

// The selector is the configuration's: one the pages do not have gives every comment an empty region.
TEST_F(BrowserRegionsTest, ASelectorSettingThePagesDoNotMatchGivesNoRegions)
{
    korvex::test::ScopedEnvironment environment;
    environment.Set("KORVEX_REGION_SELECTOR", "#douyin-right-container span.renamed");
    // Only the selector is taken from the newly loaded configuration. The rest of the fixture's
    // settings, such as the profile page address, must stay or the browser would not ask the
    // sample service.
    config.regionSelector = korvex::platform::LoadAppConfig().regionSelector;
    const CollectionRecorder recorder = Collect("7001");
    ASSERT_EQ(recorder.comments.size(), 4u);
    for (const korvex::engine::Comment& comment : recorder.comments)
        EXPECT_EQ(comment.region, "") << comment.secUid;
    // All four pages were read, so they count as looked up even though nothing was found on them.
    EXPECT_EQ(recorder.figures.regionsLookedUp, 4);
    EXPECT_EQ(recorder.figures.regionsFound, 0);
}

// The regions of collections kept in a real journal. Two pages of four comments: the 7th is by the
// commenter of the 1st, the 6th has no user.
class RegionCacheTest : public BrowserRegionsTest {
protected:
    static constexpr const char* kVideo = "7001";
    static constexpr long long kPages = 2;
    // Two pages of the four comments set in BrowserRegionsTest::SetUp; change one and the other
    // must follow. Without the comment that has no user, seven have a sec_uid, and six of those
    // are distinct.
    static constexpr std::size_t kComments = 8;

    void SetUp() override
    {
        BrowserRegionsTest::SetUp();
        korvex::journal::JournalOpening opening =
            Journal::Open(journalFolder.Path() / "journal.sqlite3", korvex::engine::SystemEpochSeconds());
        ASSERT_EQ(opening.problem, "");
        // The fixture takes ownership, so the journal stays open across the collections of one
        // test; CachedRegions gets a plain pointer to it.
        journal = std::move(opening.journal);
    }

    // Both lookup objects are made anew for each call, so what a second collection already knows
    // can come only from the journal. `with` may be null for a run without one, and `hours` of 0
    // turns the cache off. `hours` stays in config after the call.
    CollectionRecorder CollectCached(Journal* with, int hours)
    {
        BrowserRegions pages = Regions();
        config.regionCacheHours = hours;
        CachedRegions regions(pages, with, korvex::engine::RegionCacheSeconds(config));
        return Collect(kVideo, kPages, regions);
    }

    // The sec_uid of every comment collected that has one, in order, and the distinct ones.
    static std::vector<std::string> SecUids(bool distinct)
    {
        std::vector<std::string> secUids;
        const auto comments = korvex::sampleservice::VideoComments(kVideo);
        for (std::size_t i = 0; i < kComments; ++i) {
            // Must come before secUid is read: a comment without a user has none to dereference.
            if (!comments[i].hasUser)
                continue;
            // A linear search keeps the order of first appearance, which a sorted set would lose.
            // The lists are compared with the service's requests in the order they came.
            if (!distinct || std::find(secUids.begin(), secUids.end(), *comments[i].secUid) == secUids.end())
                secUids.push_back(*comments[i].secUid);
        }
        return secUids;
    }

    static std::vector<std::string> Paths(const std::vector<std::string>& secUids)
    {
        std::vector<std::string> paths;
        for (const std::string& secUid : secUids)
            paths.push_back("/user/" + secUid);
        return paths;
    }

    // Declared before the journal so that it is destroyed after it: the database is closed by the
    // time its folder goes.
    korvex::test::TempFolder journalFolder;
    std::unique_ptr<Journal> journal;
};

// The second meeting falls within one collection, so the entry has to be stored as soon as the
// page is read, not when the collection ends.
TEST_F(RegionCacheTest, ACommenterMetTwiceHasTheirPageReadOnce)
{
    const CollectionRecorder recorder = CollectCached(journal.get(), 24);
    ASSERT_EQ(recorder.comments.size(), kComments);
    ASSERT_EQ(recorder.comments[6].secUid, recorder.comments[0].secUid);
    // Compares the whole list in order, so a second request for the repeated commenter or a
    // request for the comment without a user would both fail it.
    EXPECT_EQ(ProfileRequests(), Paths(SecUids(true)));
    long long found = 0;
    for (const korvex::engine::Comment& comment : recorder.comments) {
        EXPECT_EQ(comment.region, korvex::sampleservice::RegionFor(comment.secUid)) << comment.secUid;
        found += comment.region.empty() ? 0 : 1;
    }
    // The repeated commenter must show a region, or this would not prove that a text came back
    // from the journal.
    EXPECT_FALSE(recorder.comments[6].region.empty());
    // A region from the journal counts as looked up and found, as one read off the page does.
    EXPECT_EQ(recorder.figures.regionsLookedUp, static_cast<long long>(SecUids(false).size()));
    EXPECT_EQ(recorder.figures.regionsFound, found);
}

TEST_F(RegionCacheTest, ASecondCollectionWithinTheMaxAgeOpensNoProfilePage)
{
    const CollectionRecorder first = CollectCached(journal.get(), 24);
    // Forgets the first collection's requests, so that what is listed below belongs to the second.
    service.ClearRequests();
    const CollectionRecorder second = CollectCached(journal.get(), 24);
    // The fifth comment's commenter shows no region, so an empty list also needs that result to be
    // kept; otherwise the page would be opened again.
    EXPECT_EQ(ProfileRequests(), std::vector<std::string>{});
    ASSERT_EQ(second.comments.size(), kComments);
    for (std::size_t i = 0; i < kComments; ++i)
        EXPECT_EQ(second.comments[i].region, first.comments[i].region) << i;
    EXPECT_EQ(second.figures.regionsLookedUp, first.figures.regionsLookedUp);
    EXPECT_EQ(second.figures.regionsFound, first.figures.regionsFound);
}

// A region read longer ago than the max age is read again and kept anew; a recent one is used as it
// was kept, whatever the page shows now.
TEST_F(RegionCacheTest, AnEntryOlderThanTheMaxAgeIsReadAgainAndRefreshed)
{
    const std::vector<std::string> commenters = SecUids(true);
    const std::string& stale = commenters[0];
    const std::string& recent = commenters[1];
    const std::int64_t now = korvex::engine::SystemEpochSeconds();
    // With a max age of 24 hours, or 86400 seconds, an entry 90000 seconds old is too old and one
    // of 3600 seconds is still good. The stored texts are made up for this test, which shows
    // whether an answer came from the journal or from the page.
    ASSERT_TRUE(journal->StoreRegion(stale, "IP属地：旧的", now - 25 * 3600));
    ASSERT_TRUE(journal->StoreRegion(recent, "IP属地：刚读的", now - 3600));

    const CollectionRecorder recorder = CollectCached(journal.get(), 24);
    ASSERT_EQ(recorder.comments.size(), kComments);
    EXPECT_EQ(recorder.comments[0].region, korvex::sampleservice::RegionFor(stale));
    EXPECT_EQ(recorder.comments[1].region, "IP属地：刚读的");
    const std::vector<std::string> requests = ProfileRequests();
    // Once, although this commenter wrote both the first and the seventh comment: the entry
    // renewed by the first lookup answers the second.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/user/" + stale), 1);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/user/" + recent), 0);
    // Asked for with a max age of one hour, so the entry from 25 hours ago could not be returned.
    // Only one written during this collection fits.
    EXPECT_EQ(journal->CachedRegion(stale, 3600, korvex::engine::SystemEpochSeconds()),
              korvex::sampleservice::RegionFor(stale));
}

TEST_F(RegionCacheTest, WithoutAJournalOrWithTheCacheOffEveryCommentIsLookedUpEachTime)
{
    // Two ways of having no cache: no journal to keep regions in, and a working journal with a max
    // age of zero.
    const struct {
        const char* name;
        Journal* journal;
        int hours;
    } cases[] = {{"no journal", nullptr, 24}, {"RegionCacheHours 0", journal.get(), 0}};
    for (const auto& c : cases) {
        service.ClearRequests();
        // Two runs, so that anything kept by the first would show as requests absent from the
        // second.
        for (int run = 0; run < 2; ++run) {
            const CollectionRecorder recorder = CollectCached(c.journal, c.hours);
            ASSERT_EQ(recorder.comments.size(), kComments) << c.name;
            EXPECT_EQ(recorder.comments[6].region, recorder.comments[0].region) << c.name;
        }
        const std::vector<std::string> once = Paths(SecUids(false));
        // Seven paths for each run, the repeated commenter included, make fourteen in all.
        std::vector<std::string> twice = once;
        twice.insert(twice.end(), once.begin(), once.end());
        EXPECT_EQ(ProfileRequests(), twice) << c.name;
    }
    // With the cache off nothing is written either: even a max age of 24 hours finds no entry for
    // the first commenter, whose page was read several times.
    EXPECT_EQ(journal->CachedRegion(SecUids(true)[0], 24 * 3600, korvex::engine::SystemEpochSeconds()), std::nullopt);
}
