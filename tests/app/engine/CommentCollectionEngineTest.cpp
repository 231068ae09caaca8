/*
 * Runs whole comment collections against a sample service, with scripted regions in place of a
 * browser, and checks the order of events, the requests sent and the closing figures. A test sets
 * page size, failures or stop points first, then calls Collect, which drives CommentCollection
 * into a CollectionRecorder; the recorded strings are compared with values built from the same
 * sample data. The fixture, the scripted regions and the recorder share one stop state, so a stop
 * raised in a lookup or at an event reaches the run under test.
 */
#include "EngineFixture.h"
#include "Recorders.h"
#include "app/engine/CommentCollection.h"
#include "tools/sampleservice/SampleData.h"

#include <algorithm>
#include <chrono>
#include <thread>

using korvex::engine::CollectionEndReason;
using korvex::engine::CollectionInputs;
using korvex::engine::CommentCollection;
using korvex::engine::RegionAnswer;
using korvex::sampleservice::FailureMode;
using korvex::sampleservice::SampleComment;
using korvex::test::CollectionRecorder;

namespace {

// Regions as the sample profile pages show them, without a browser. Lookup `stopAt` (1-based) pulls
// the collection's stop and gives nothing; lookup `loseAt` finds the browser gone, and every later
// one is skipped.
class SampleRegions : public korvex::engine::RegionSource {
public:
    explicit SampleRegions(std::stop_source stop) : stop_(std::move(stop)) {}

    RegionAnswer LookUp(const std::string& secUid) override
    {
        ++lookups;
        // The count is raised before this comparison, so the first lookup is number 1 and the
        // default stopAt of 0 never matches.
        if (lookups == stopAt) {
            stop_.request_stop();
            return {};
        }
        // With loseAt = 2, lookup 1 gives a region, lookup 2 reports the loss, and lookups 3
        // onwards come back with lookedUp unset.
        if (lookups > loseAt)
            return {};
        if (lookups == loseAt)
            return {{}, true, true};
        return {korvex::sampleservice::RegionFor(secUid), true, false};
    }

    int stopAt = 0;
    // Far above the number of lookups a test here makes, so the browser stays available unless a
    // test lowers it.
    int loseAt = 1 << 30;
    int lookups = 0;

private:
    // Copies of a std::stop_source share one stop state, so a request made through this copy is
    // also seen through the fixture's stop.
    std::stop_source stop_;
};

// A comment without a user counts as having no uid, even if the sample carries one; a user without
// a uid gives the same empty string.
std::string Uid(const SampleComment& comment)
{
    return comment.hasUser ? comment.uid.value_or("") : "";
}

std::string SecUid(const SampleComment& comment)
{
    return comment.hasUser ? comment.secUid.value_or("") : "";
}

}  // namespace

class CommentCollectionEngineTest : public korvex::test::EngineFixture {
protected:
    // Three comments a page is what the expected cursors "0", "3", "6" and positions such as "2/3"
    // rest on.
    void SetUp() override
    {
        EngineFixture::SetUp();
        SetCommentsPerPage(3);
    }

    void SetCommentsPerPage(int count)
    {
        // Starts from the current settings so that only the page size changes.
        auto settings = service.Settings();
        settings.commentsPerPage = count;
        service.SetSettings(settings);
    }

    // Takes the recorder from the caller, so that a test can set stopOn before the run begins.
    void Collect(CollectionInputs inputs, CollectionRecorder& recorder)
    {
        const korvex::engine::CollectionEnd end =
            CommentCollection(std::move(inputs), config, regions, fast).Run(recorder);
        EXPECT_EQ(end.reason, recorder.end.reason) << "Run returns what it reported";
    }

    CollectionRecorder Collect(CollectionInputs inputs)
    {
        CollectionRecorder recorder(stop);
        Collect(std::move(inputs), recorder);
        return recorder;
    }

    // Built from the base fixture's stop, which exists by then because base members are
    // constructed first. The lookup count runs on across collections within one test.
    SampleRegions regions{stop};
};

// Each comment is read (its row can show number, nickname and uid), then completed with its region.
TEST_F(CommentCollectionEngineTest, PagesAreReadInOrderAndEachCommentIsCompletedWithItsRegion)
{
    const CollectionRecorder recorder = Collect({"7001", 2});
    const auto comments = korvex::sampleservice::VideoComments("7001");
    std::vector<std::string> expected = {"start 7001 2"};
    for (int page = 1; page <= 2; ++page) {
        expected.push_back("page " + std::to_string(page) + ": 3");
        for (int i = 0; i < 3; ++i) {
            // Position in the flat sample list: the second comment of page 2 is (2 - 1) * 3 + 1 =
            // 4, counted from 0.
            const SampleComment& comment = comments[static_cast<std::size_t>((page - 1) * 3 + i)];
            expected.push_back("read " + std::to_string(page) + "/2 " + std::to_string(i + 1) + "/3 " + Uid(comment));
            expected.push_back("done " + Uid(comment) + " " + korvex::sampleservice::RegionFor(SecUid(comment)));
        }
    }
    expected.push_back("end finished");
    EXPECT_EQ(recorder.events, expected);
    EXPECT_EQ(Cursors(), (std::vector<std::string>{"0", "3"}));
    EXPECT_EQ(service.Requests().front().query.at("aweme_id"), "7001");

    // Every cell of the rows; the sample's sixth comment has no creation time.
    ASSERT_EQ(recorder.comments.size(), 6u);
    int found = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        const korvex::engine::Comment& row = recorder.comments[i];
        const SampleComment& comment = comments[i];
        EXPECT_EQ(row.nickname, comment.hasUser ? comment.nickname.value_or("") : "") << i;
        EXPECT_EQ(row.secUid, SecUid(comment)) << i;
        EXPECT_EQ(row.text, comment.text.value_or("")) << i;
        // A missing creation time must give an empty cell, not a formatted zero time.
        EXPECT_EQ(row.time, comment.createTime ? korvex::test::UtcTime(*comment.createTime) : "") << i;
        found += row.region.empty() ? 0 : 1;
    }
    EXPECT_EQ(recorder.figures.comments, 6);
    EXPECT_EQ(recorder.figures.regionsLookedUp, 6);
    EXPECT_EQ(recorder.figures.regionsFound, found);
    // Keeps the two region figures distinguishable: were all six found, a mix-up of looked up and
    // found would pass unnoticed.
    EXPECT_LT(found, 6) << "the sample has commenters without a region";
}

TEST_F(CommentCollectionEngineTest, PagesBelowOneAskForNothing)
{
    for (long long pages : {0LL, -1LL}) {
        const CollectionRecorder recorder = Collect({"7002", pages});
        // The start event shows 0 pages for -1 as well, so negative counts are reported as zero.
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"start 7002 0", "end finished"}));
    }
    EXPECT_EQ(ApiRequests(), 0u);
}

// An empty page that gives back the cursor it was asked with: no failure, and asking again would
// only repeat it.
TEST_F(CommentCollectionEngineTest, AnAnswerWithoutCommentsIsNoFailure)
{
    SetCommentsPerPage(0);
    const CollectionRecorder recorder = Collect({"7003", 2});
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start 7003 2", "page 1: 0", "end finished"}));
    EXPECT_EQ(Cursors(), (std::vector<std::string>{"0"}));
    EXPECT_EQ(recorder.end.listEndedAt, 1);
}

TEST_F(CommentCollectionEngineTest, AFailedPageIsAskedAgainWithItsCursorAndOneThatFailsEveryTryEndsTheCollection)
{
    const struct {
        const char* name;
        FailureMode mode;
        // How many requests fail after the first one is let through; -1 fails all that follow.
        // Page 2 is tried three times at most, hence cursor "3" three times when no try succeeds.
        int count;
        std::vector<std::string> cursors;
        CollectionEndReason reason;
        std::string failure;
    } cases[] = {
        {"once", FailureMode::Error, 1, {"0", "3", "3", "6"}, CollectionEndReason::Finished, ""},
        {"every try", FailureMode::Error, -1, {"0", "3", "3", "3"}, CollectionEndReason::Failed,
         "视频 7030 第 2 页：数据服务返回 HTTP 500（sample failure mode: error）"},
        {"not JSON", FailureMode::Broken, -1, {"0", "3", "3", "3"}, CollectionEndReason::Failed,
         "视频 7030 第 2 页：数据服务返回的内容不是 JSON"},
    };
    const auto comments = korvex::sampleservice::VideoComments("7030");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one service, and the cursors are compared as a whole list, so requests
        // of the case before must be gone.
        service.ClearRequests();
        FailRequests(c.mode, 1, c.count);
        const CollectionRecorder recorder = Collect({"7030", 3});
        EXPECT_EQ(Cursors(), c.cursors);
        EXPECT_EQ(recorder.end.reason, c.reason);
        if (c.reason == CollectionEndReason::Failed) {
            EXPECT_EQ(korvex::engine::CollectionFailureText("7030", recorder.end), c.failure);
            EXPECT_EQ(recorder.events[recorder.events.size() - 2], "lost 2");
        }
        // No comment repeats and none goes missing.
        const std::size_t read = c.reason == CollectionEndReason::Failed ? 3 : 9;
        // A collection that fails on page 2 keeps the three comments of page 1; a finished one has
        // 3 * 3 = 9. Asserted, because the loop below indexes up to this size.
        ASSERT_EQ(recorder.comments.size(), read);
        for (std::size_t i = 0; i < read; ++i)
            EXPECT_EQ(recorder.comments[i].uid, Uid(comments[i])) << i;
    }
}

// A comment that was read is completed even when the stop comes during its lookup: its row gets
// every cell but the region. Nothing is asked after the stop.
TEST_F(CommentCollectionEngineTest, AStopDuringALookupCompletesThatCommentAndEndsTheCollection)
{
    regions.stopAt = 2;
    const CollectionRecorder recorder = Collect({"7003", 2});
    const auto comments = korvex::sampleservice::VideoComments("7003");
    // Start, page, read and done for two comments, then the end: 1 + 1 + 2 * 2 + 1 = 7.
    ASSERT_EQ(recorder.events.size(), 7u);
    EXPECT_EQ(recorder.events[4], "read 1/2 2/3 " + Uid(comments[1]));
    // The trailing blank is followed by an empty region.
    EXPECT_EQ(recorder.events[5], "done " + Uid(comments[1]) + " ");
    EXPECT_EQ(recorder.events[6], "end stopped");
    EXPECT_EQ(recorder.comments[1].secUid, SecUid(comments[1]));
    EXPECT_EQ(recorder.comments[1].text, comments[1].text.value_or(""));
    EXPECT_EQ(regions.lookups, 2);
    // Only page 1 was requested; the third comment and page 2 are dropped.
    EXPECT_EQ(ApiRequests(), 1u);
}

TEST_F(CommentCollectionEngineTest, AStopDuringAnEventEndsTheCollectionRightAfterIt)
{
    const auto comments = korvex::sampleservice::VideoComments("7004");
    CollectionRecorder recorder(stop);
    // The recorded event goes on with the uid, so this matches its beginning. The comment just
    // read still gets its done event, with an empty region.
    recorder.stopOn = "read 1/2 1/3";
    Collect({"7004", 2}, recorder);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"start 7004 2", "page 1: 3", "read 1/2 1/3 " + Uid(comments[0]),
                                        "done " + Uid(comments[0]) + " ", "end stopped"}));
    EXPECT_EQ(regions.lookups, 0) << "no lookup once stopped";
}

TEST_F(CommentCollectionEngineTest, AStopWhileTheServiceHoldsTheAnswerEndsTheCollectionPromptly)
{
    FailRequests(FailureMode::Hang, 1, -1);
    // Kept in a named variable because a std::jthread joins when destroyed; as a temporary it
    // would be over before the collection starts.
    std::jthread stopper = StopAtApiRequest(2);
    const auto start = std::chrono::steady_clock::now();
    const CollectionRecorder recorder = Collect({"7005", 3});
    EXPECT_EQ(recorder.end.reason, CollectionEndReason::Stopped);
    EXPECT_EQ(recorder.comments.size(), 3u);
    // A generous bound: it tells a prompt end from waiting on an answer that is held back, without
    // depending on the machine's speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// The browser is found gone at the second lookup: that is told once, right after the lookup, and
// the rest of the collection goes on without regions.
TEST_F(CommentCollectionEngineTest, ALostBrowserIsToldOnceAndTheCollectionGoesOn)
{
    regions.loseAt = 2;
    const CollectionRecorder recorder = Collect({"7006", 2});
    const auto comments = korvex::sampleservice::VideoComments("7006");
    // Start, 2 pages, read and done for 6 comments, the browser loss and the end: 17 events.
    ASSERT_EQ(recorder.events.size(), 1 + 2 + 6 * 2 + 1 + 1u);
    EXPECT_EQ(recorder.events[4], "read 1/2 2/3 " + Uid(comments[1]));
    EXPECT_EQ(recorder.events[5], "browser lost");
    EXPECT_EQ(recorder.events[6], "done " + Uid(comments[1]) + " ");
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "browser lost"), 1);
    EXPECT_EQ(recorder.end.reason, CollectionEndReason::Finished);
    // The lookup that found the browser gone still counts; the four skipped after it do not.
    EXPECT_EQ(recorder.figures.regionsLookedUp, 2);
    // Begins at 1 because the first comment had its lookup before the loss.
    for (std::size_t i = 1; i < 6; ++i)
        EXPECT_EQ(recorder.comments[i].region, "") << i;
}
