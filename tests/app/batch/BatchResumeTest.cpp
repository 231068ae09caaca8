/*
 * Checks how a cut batch run is picked up again, using records built in memory. The first test
 * feeds a batch record and a restored session to WorkLeft, then passes the videos it found, a page
 * count and the same work to CollectionJobs, so the second step is checked on the first one's real
 * output. The second test turns options into a record with RecordOfOptions and merges them with
 * newly given ones through OptionsOfRecord.
 */
#include "app/batch/BatchResume.h"
#include "app/journal/CommentKey.h"

#include <gtest/gtest.h>

namespace korvex::batch {
namespace {

using journal::CommentRecord;
using journal::RunRecord;

// What --resume makes of a cut run's journal: the keywords searched again, the videos found before,
// and for every video whether its collection is done, carried on at its saved page, or begun anew.
TEST(BatchResume, TheWorkLeftIsWhatDidNotFinish)
{
    journal::BatchRecord batch;
    batch.searches = true;
    batch.inputs = {"美食", "旅游", "火锅", "咖啡"};
    journal::RestorableSession session;
    // 7002 is listed twice on purpose: each listing must be matched with a comments run of its
    // own, 5 and then 7.
    session.videos = {{"7001", "a", "采集完成", ""}, {"7002", "b", "采集完成", ""}, {"7003", "c", "采集完成", ""},
                      {"7002", "b", "采集完成", ""}, {"7004", "d", "采集完成", ""}, {"7005", "e", "采集完成", ""}};
    session.comments = {{"7002", "11", "n", "u", "r", "s", "t", "", 1}, {"7002", "12", "n", "u", "r", "s", "t", "", 2},
                        {"7003", "13", "n", "u", "r", "s", "t", "", 3}};
    // In a comments run, the number after the options is the pages already kept and the string
    // after it is the cursor for the next page. Run 5 has 1 page and cursor "10", so it goes on at
    // page 2 from "10".
    session.batchRuns = {
        {1, "search", "美食", "mode=keyword pages=2", 2, "", true, "finished"},
        {2, "search", "旅游", "mode=keyword pages=2", 1, "", true, "pages lost"},  // searched again
        {3, "search", "火锅", "mode=keyword pages=2", 1, "", false, {}},           // cut: searched again
        {4, "comments", "7001", "pages=3", 3, "30", true, "finished"},            // done
        {5, "comments", "7002", "pages=3", 1, "10", false, {}},                    // cut after its first page
        {6, "comments", "7003", "pages=3", 2, "20", true, "failed at page 3: 数据服务返回 HTTP 500"},
        {7, "comments", "7002", "pages=3", 0, "0", false, {}},                     // its second listing, cut at once
        {8, "comments", "7004", "pages=3", 3, "30", false, {}},                    // killed after its last page
    };
    const BatchWork work = WorkLeft(batch, session);
    EXPECT_EQ(work.keywords, (std::vector<std::string>{"旅游", "火锅", "咖啡"}));
    // Found videos keep their order and their duplicates, with finished ones still among them;
    // dropping those is left to CollectionJobs.
    EXPECT_EQ(work.videosFound, (std::vector<std::string>{"7001", "7002", "7003", "7002", "7004", "7005"}));

    const std::vector<CollectionJob> jobs = CollectionJobs(work.videosFound, 3, work);
    // Six videos give four jobs: 7001 finished, and 7004 already has 3 of 3 pages though its run
    // never ended. This must be an ASSERT, since the lines below index into jobs.
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].inputs.videoId, "7002");
    EXPECT_EQ(jobs[0].resumedRun, 5);
    EXPECT_EQ(jobs[0].inputs.firstPage, 2);
    EXPECT_EQ(jobs[0].inputs.firstCursor, "10");
    // Both saved comments of 7002 are known to the job, while the third, which belongs to 7003,
    // must stay out.
    EXPECT_EQ(jobs[0].inputs.knownComments,
              (std::unordered_set<std::string>{journal::CommentKey(session.comments[0]),
                                               journal::CommentKey(session.comments[1])}));
    EXPECT_EQ(jobs[1].inputs.videoId, "7003") << "a failed collection is tried again from its failed page";
    EXPECT_EQ(jobs[1].resumedRun, 6);
    EXPECT_EQ(jobs[1].inputs.firstPage, 3);
    EXPECT_EQ(jobs[1].inputs.firstCursor, "20");
    // The second listing takes run 7, which kept 0 pages, so it starts at page 1 with cursor "0"
    // and doesn't inherit run 5's position.
    EXPECT_EQ(jobs[2].inputs.videoId, "7002");
    EXPECT_EQ(jobs[2].resumedRun, 7);
    EXPECT_EQ(jobs[2].inputs.firstPage, 1);
    EXPECT_EQ(jobs[2].inputs.firstCursor, "0");
    EXPECT_EQ(jobs[3].inputs.videoId, "7005");
    EXPECT_FALSE(jobs[3].resumedRun) << "never begun: from its first page";
    EXPECT_EQ(jobs[3].inputs.pages, 3);
}

// The options a cut run is carried on with are those it was asked, but for what --resume gives anew.
TEST(BatchResume, TheCutRunsOptionsComeBackButForANewOutputOrBrowser)
{
    BatchOptions asked;
    asked.videoIds = {"7001", "7002"};
    asked.commentPages = 4;
    asked.output = "/tmp/first.xlsx";
    asked.exportKeywords = {"浙江"};
    asked.filterBy = FilterBy::Region;
    asked.browserPath = "/usr/bin/chromium";
    const journal::BatchRecord record = RecordOfOptions(asked);

    // Only resume is set here, so the output and browser path must come from the record.
    BatchOptions given;
    given.resume = true;
    const BatchOptions same = OptionsOfRecord(record, given);
    EXPECT_TRUE(same.resume);
    EXPECT_FALSE(same.searches);
    EXPECT_EQ(same.videoIds, asked.videoIds);
    EXPECT_EQ(same.commentPages, 4);
    EXPECT_EQ(same.output, "/tmp/first.xlsx");
    EXPECT_EQ(same.exportKeywords, asked.exportKeywords);
    EXPECT_EQ(same.filterBy, FilterBy::Region);
    EXPECT_EQ(same.browserPath, "/usr/bin/chromium");
    EXPECT_FALSE(same.showBrowser);

    given.output = "/tmp/second.csv";
    given.browserPath = "/opt/chrome";
    given.showBrowser = true;
    const BatchOptions other = OptionsOfRecord(record, given);
    EXPECT_EQ(other.output, "/tmp/second.csv");
    EXPECT_EQ(other.browserPath, "/opt/chrome");
    EXPECT_TRUE(other.showBrowser);
    // The filter still comes from the record, even when the output and browser are replaced.
    EXPECT_EQ(other.filterBy, FilterBy::Region);
}

}  // namespace
}  // namespace korvex::batch
