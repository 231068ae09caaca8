/*
 * Checks what the journal gives back after a session is cut short, and how it tells comments, runs
 * and batches apart. The usual path is that a child process writes rows, commits and is killed
 * with the journal open; the test then opens the same file, reads Restorable and may adopt the
 * rows into its own session. The file admits one holder at a time, so a journal is reset before it
 * is opened again. Closing it that way is not a clean end: without CloseCleanly the rows are still
 * offered for restoring.
 */
#include "app/journal/CommentKey.h"
#include "JournalFixture.h"

namespace korvex::journal::test {
namespace {

TEST_F(JournalTest, WhatWasCommittedBeforeAKillIsRestoredOnceAndTheRestIsNot)
{
    // The lambda runs in the forked child, so a failed EXPECT there would not reach this process.
    // It returns nullptr on failure instead; the child then exits normally, RunKilled gives false
    // and the ASSERT fails.
    ASSERT_TRUE(RunKilled([&]() -> Held {
        std::unique_ptr<Journal> journal = OpenJournal();
        if (!journal || !journal->AddVideo({"7301", "标题", "采集中...", "2026-12-14 08:00:00"}))
            return nullptr;
        journal->AddComment(Comment("7301", "1", "第一条"));
        journal->AddComment(Comment("7301", "2", "第二条 😀"));
        if (!journal->Commit())
            return nullptr;
        // Written after the last commit and lost with the kill, which is why two comments and not
        // three are expected below.
        journal->AddComment(Comment("7301", "3", "未提交"));
        // Returning the journal keeps it open until the SIGKILL; destroyed here, it would close in
        // an orderly way and the test would prove nothing about a crash.
        return journal;
    }));
    std::unique_ptr<Journal> journal = OpenJournal();
    ASSERT_TRUE(journal);
    const RestorableSession restorable = journal->Restorable();
    ASSERT_EQ(restorable.videos.size(), 1u);
    EXPECT_EQ(restorable.videos[0].title, "标题");
    EXPECT_EQ(restorable.videos[0].status, "采集中...");
    ASSERT_EQ(restorable.comments.size(), 2u);
    EXPECT_EQ(restorable.comments[0].text, "第一条");
    EXPECT_EQ(restorable.comments[1].text, "第二条 😀");
    EXPECT_EQ(restorable.comments[1].region, "IP属地：广东");

    // Adopted, the rows are this session's: a clean end then leaves nothing to restore, and the
    // rows are not offered twice.
    ASSERT_TRUE(journal->AdoptRestorable());
    // Adopting empties Restorable at once, so whatever a caller needs from it has to be read
    // before.
    EXPECT_TRUE(journal->Restorable().Empty());
    ASSERT_TRUE(journal->CloseCleanly());
    journal.reset();
    EXPECT_TRUE(OpenJournal()->Restorable().Empty());
}

TEST_F(JournalTest, ACutRunKeepsItsPagesAndNextCursor)
{
    ASSERT_TRUE(RunKilled([&]() -> Held {
        std::unique_ptr<Journal> journal = OpenJournal();
        const auto ended = journal->BeginRun({0, "comments", "111", "pages=2", 0, "0", false, {}}, 1000);
        const auto cut = journal->BeginRun({0, "comments", "222", "pages=5", 0, "0", false, {}}, 1000);
        if (!ended || !cut)
            return nullptr;
        // One run is ended and the other is not, and a single commit covers both, so only the
        // missing EndRun can make "222" a cut run.
        journal->RecordPage(*ended, 2, "40");
        journal->EndRun(*ended, "done", 1001);
        journal->RecordPage(*cut, 1, "20");
        // A later page replaces the state of the earlier one: 2 pages done, and this cursor
        // instead of "20". The cursor is opaque text and must come back byte for byte.
        journal->RecordPage(*cut, 2, "cursor&with=odd bytes");
        return journal->Commit() ? std::move(journal) : nullptr;
    }));
    std::unique_ptr<Journal> journal = OpenJournal();
    const RestorableSession restorable = journal->Restorable();
    ASSERT_EQ(restorable.cutRuns.size(), 1u);
    const RunRecord& run = restorable.cutRuns[0];
    EXPECT_EQ(run.target, "222");
    EXPECT_EQ(run.settings, "pages=5");
    EXPECT_EQ(run.pagesDone, 2);
    EXPECT_EQ(run.nextCursor, "cursor&with=odd bytes");

    // Carried on in this session, it is done with once ended.
    ASSERT_TRUE(journal->AdoptRestorable());
    // The id given by the earlier session stays valid after adoption, so the run is continued
    // under it and no second run is begun.
    EXPECT_TRUE(journal->RecordPage(run.id, 3, "60"));
    EXPECT_TRUE(journal->EndRun(run.id, "done", 2000));
    EXPECT_TRUE(journal->Commit());
    // No CloseCleanly here, so the empty list below is owed to EndRun and not to a clean end of
    // the session.
    journal.reset();
    EXPECT_TRUE(OpenJournal()->Restorable().cutRuns.empty());
}

// What a batch run was asked comes back whole after a kill, with every run it began, ended or cut;
// carried on and cut again, the runs of both sessions are its own, and the window's are not.
TEST_F(JournalTest, ABatchKeepsWhatItWasAskedAndItsRunsAcrossCuts)
{
    BatchRecord asked;
    // The empty entries are deliberate: an empty keyword, in the middle or at the end of a list,
    // must survive storage, or the inputs would shift against the runs made for them.
    asked.inputs = {"美食", "", "旅游"};
    asked.searches = true;
    asked.placeMode = true;
    asked.videoPages = 3;
    asked.commentPages = 0;
    asked.output = "/tmp/评论.csv";
    asked.videoIdsOutput = "/tmp/ids.txt";
    asked.filterKeywords = {"浙江", ""};
    asked.filterBy = "region";
    asked.browser = "/usr/bin/chromium";
    asked.showBrowser = true;
    ASSERT_TRUE(RunKilled([&]() -> Held {
        std::unique_ptr<Journal> journal = OpenJournal();
        // BeginBatch comes first because the runs begun after it in this session are counted as
        // the batch's own.
        if (!journal || !journal->BeginBatch(asked))
            return nullptr;
        const auto searched = journal->BeginRun({0, "search", "美食", "mode=place pages=3", 0, {}, false, {}}, 1000);
        const auto cut = journal->BeginRun({0, "search", "", "mode=place pages=3", 0, {}, false, {}}, 1000);
        if (!searched || !cut || !journal->EndRun(*searched, "finished", 1001) || !journal->RecordPage(*cut, 1, {}))
            return nullptr;
        return journal->Commit() ? std::move(journal) : nullptr;
    }));
    ASSERT_TRUE(RunKilled([&]() -> Held {
        std::unique_ptr<Journal> journal = OpenJournal();
        // Read before AdoptRestorable, since the batch id is needed for ContinueBatch afterwards.
        // Both calls precede BeginRun, so that the run for "旅游" joins the two earlier ones in the
        // same batch.
        const RestorableSession restorable = journal->Restorable();
        if (!restorable.batch || restorable.batchRuns.size() != 2 || !journal->AdoptRestorable() ||
            !journal->ContinueBatch(restorable.batch->id))
            return nullptr;
        return journal->BeginRun({0, "search", "旅游", "mode=place pages=3", 0, {}, false, {}}, 2000) &&
                       journal->Commit()
                   ? std::move(journal)
                   : nullptr;
    }));

    std::unique_ptr<Journal> journal = OpenJournal();
    const RestorableSession restorable = journal->Restorable();
    ASSERT_TRUE(restorable.batch);
    const BatchRecord& kept = *restorable.batch;
    EXPECT_EQ(kept.inputs, asked.inputs);
    EXPECT_TRUE(kept.searches);
    EXPECT_TRUE(kept.placeMode);
    EXPECT_EQ(kept.videoPages, 3);
    EXPECT_EQ(kept.commentPages, 0);
    EXPECT_EQ(kept.output, asked.output);
    EXPECT_EQ(kept.videoIdsOutput, asked.videoIdsOutput);
    EXPECT_EQ(kept.filterKeywords, asked.filterKeywords);
    EXPECT_EQ(kept.filterBy, "region");
    EXPECT_EQ(kept.browser, asked.browser);
    EXPECT_TRUE(kept.showBrowser);
    // Runs come back in the order they were begun, across both sessions: ended "美食", then the cut
    // run with the empty target, then "旅游".
    ASSERT_EQ(restorable.batchRuns.size(), 3u);
    EXPECT_EQ(restorable.batchRuns[0].target, "美食");
    EXPECT_TRUE(restorable.batchRuns[0].ended);
    EXPECT_EQ(restorable.batchRuns[0].endReason, "finished");
    EXPECT_EQ(restorable.batchRuns[1].target, "");
    EXPECT_FALSE(restorable.batchRuns[1].ended);
    EXPECT_EQ(restorable.batchRuns[1].pagesDone, 1);
    EXPECT_EQ(restorable.batchRuns[2].target, "旅游");

    // The window adopting the lists carries no batch on: its runs are its own.
    ASSERT_TRUE(journal->AdoptRestorable());
    const auto windowRun = journal->BeginRun({0, "comments", "7001", "pages=1", 0, {}, false, {}}, 3000);
    ASSERT_TRUE(windowRun && journal->Commit());
    journal.reset();
    journal = OpenJournal();
    const RestorableSession windowSession = journal->Restorable();
    EXPECT_FALSE(windowSession.batch);
    EXPECT_TRUE(windowSession.batchRuns.empty());
    // The empty target, "旅游" and "7001" were never ended; "美食" was, and is not counted.
    ASSERT_EQ(windowSession.cutRuns.size(), 3u) << "the two cut searches and the window's run";
}

TEST_F(JournalTest, ACommentCollectedTwiceIsStoredOnce)
{
    // The cases share one journal, so their order matters: each result depends on the rows stored
    // before it. Four are Added, which is the number of comments restored at the end.
    std::unique_ptr<Journal> journal = OpenJournal();
    const struct {
        CommentRecord comment;
        CommentStored stored;
    } cases[] = {
        {Comment("7301", "1", "a"), CommentStored::Added},
        {Comment("7301", "1", "a"), CommentStored::AlreadyStored},
        // The same comment id under another video is another comment.
        {Comment("7302", "1", "a"), CommentStored::Added},
        // Without an id, who wrote what and when tells comments apart.
        {Comment("7301", "", "a"), CommentStored::Added},
        {Comment("7301", "", "a"), CommentStored::AlreadyStored},
        {Comment("7301", "", "b"), CommentStored::Added},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comment.videoId + "/" + c.comment.cid + "/" + c.comment.text);
        EXPECT_EQ(journal->AddComment(c.comment), c.stored);
    }
    ASSERT_TRUE(journal->Commit());
    journal.reset();
    EXPECT_EQ(OpenJournal()->Restorable().comments.size(), 4u);
}

// An id is prefixed with "c:" and a hash with "h:", so even an id that reads "h:0" becomes "c:h:0"
// and cannot equal a hash key.
TEST(CommentKey, AnIdAndAHashNeverMeetAndMovedBytesChangeTheHash)
{
    CommentRecord withId = Comment("1", "h:0", "x");
    CommentRecord without = Comment("1", "", "x");
    EXPECT_EQ(CommentKey(withId), "c:h:0");
    EXPECT_TRUE(CommentKey(without).starts_with("h:"));
    CommentRecord moved = without;
    // Moves the x from text to uid: "uid-x" and "x" become "uid-xx" and "". Read end to end both
    // pairs are the same bytes, so the keys differ only if the hash respects where one field
    // stops.
    moved.uid = without.uid + "x";
    moved.text = without.text.substr(1);
    EXPECT_NE(CommentKey(moved), CommentKey(without));
    CommentRecord later = without;
    later.createTime += 1;
    EXPECT_NE(CommentKey(later), CommentKey(without));
}

TEST_F(JournalTest, AClearedListIsNotRestoredButStaysInTheFile)
{
    ASSERT_TRUE(RunKilled([&]() -> Held {
        std::unique_ptr<Journal> journal = OpenJournal();
        journal->AddVideo({"1", "cleared", "", ""});
        journal->AddComment(Comment("1", "1", "cleared"));
        // Clearing affects the rows added so far; video 2 and its comment come later and stay in
        // the lists.
        journal->ClearVideos();
        journal->ClearComments();
        journal->AddVideo({"2", "kept", "", ""});
        journal->AddComment(Comment("2", "1", "kept"));
        return journal->Commit() ? std::move(journal) : nullptr;
    }));
    std::unique_ptr<Journal> journal = OpenJournal();
    const RestorableSession restorable = journal->Restorable();
    ASSERT_EQ(restorable.videos.size(), 1u);
    EXPECT_EQ(restorable.videos[0].title, "kept");
    ASSERT_EQ(restorable.comments.size(), 1u);
    EXPECT_EQ(restorable.comments[0].text, "kept");
    // The cleared comment is still known: collected again, it is not stored a second time.
    EXPECT_EQ(journal->AddComment(Comment("1", "1", "cleared")), CommentStored::AlreadyStored);
}

TEST_F(JournalTest, AVideoStatusChangeIsKept)
{
    ASSERT_TRUE(RunKilled([&]() -> Held {
        std::unique_ptr<Journal> journal = OpenJournal();
        const auto row = journal->AddVideo({"1", "t", "采集中...", ""});
        // The row given by AddVideo is what SetVideoStatus needs to find the video again. The
        // change is part of the same commit as the row itself, and the later status wins.
        return row && journal->SetVideoStatus(*row, "完成") && journal->Commit() ? std::move(journal) : nullptr;
    }));
    const RestorableSession restorable = OpenJournal()->Restorable();
    ASSERT_EQ(restorable.videos.size(), 1u);
    EXPECT_EQ(restorable.videos[0].status, "完成");
}

TEST_F(JournalTest, RegionsAreTakenFromTheCacheOnlyWhileFresh)
{
    std::unique_ptr<Journal> journal = OpenJournal();
    ASSERT_TRUE(journal->StoreRegion("sec-a", "IP属地：广东", 1000));
    // Stored at 1000 with a permitted age of 86400, the region is still given at 87400, when its
    // age is exactly the limit, and no longer at 87401.
    const struct {
        const char* secUid;
        std::int64_t now;
        std::optional<std::string> region;
    } cases[] = {
        {"sec-a", 1000, "IP属地：广东"},
        {"sec-a", 1000 + 86400, "IP属地：广东"},
        {"sec-a", 1000 + 86401, std::nullopt},
        {"sec-b", 1000, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(journal->CachedRegion(c.secUid, 86400, c.now), c.region) << c.secUid << " " << c.now;
    // A fresh reading replaces the old one.
    ASSERT_TRUE(journal->StoreRegion("sec-a", "IP属地：北京", 90000));
    // The old reading would be 89001 old by now and past the limit, so the answer can only come
    // from the new one, whose age is 1.
    EXPECT_EQ(journal->CachedRegion("sec-a", 86400, 90001), "IP属地：北京");
}

TEST_F(JournalTest, RowsComeBackInTheOrderTheListsShowedThem)
{
    std::unique_ptr<Journal> journal = OpenJournal();
    // The comments alternate between three videos, so the restored order has to follow the time of
    // adding and not be grouped by video.
    for (int i = 0; i < 300; ++i)
        journal->AddComment(Comment(std::to_string(i % 3), std::to_string(i), std::to_string(i)));
    // Collected again, a comment moves to the list's end, as the list shows it.
    journal->AddComment(Comment("0", "0", "0"));
    ASSERT_TRUE(journal->Commit());
    journal.reset();
    const RestorableSession restorable = OpenJournal()->Restorable();
    // Adding comment 0 again moved its row without adding one, so the count stays at 300.
    ASSERT_EQ(restorable.comments.size(), 300u);
    // With comment 0 gone from the front, index 0 holds id 1 and index 298 holds id 299, which
    // leaves the last place for 0.
    for (int i = 1; i < 300; ++i)
        EXPECT_EQ(restorable.comments[static_cast<std::size_t>(i - 1)].cid, std::to_string(i));
    EXPECT_EQ(restorable.comments.back().cid, "0");
}

}  // namespace
}  // namespace korvex::journal::test
