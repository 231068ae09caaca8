#include "EngineFixture.h"
#include "Recorders.h"
#include "app/engine/CachedRegions.h"
#include "app/engine/CollectionJournal.h"
#include "app/engine/CommentCollection.h"
#include "app/engine/SearchJournal.h"
#include "app/engine/VideoSearch.h"
#include "app/journal/Journal.h"
#include "tests/support/TempFolder.h"
#include "tools/sampleservice/SampleData.h"

#include <algorithm>
#include <memory>
#include <set>

using korvex::engine::CollectionInputs;
using korvex::engine::CommentCollection;
using korvex::engine::CommentIdentity;
using korvex::engine::RegionAnswer;
using korvex::test::CollectionRecorder;

namespace {

class SampleRegions : public korvex::engine::RegionSource {
public:
    RegionAnswer LookUp(const std::string& secUid) override
    {
        RegionAnswer answer;
        answer.region = korvex::sampleservice::RegionFor(secUid);
        answer.lookedUp = true;
        answer.pageRead = true;
        return answer;
    }
};

// The recorder's lines plus "done page <n> next <cursor>" after each page.
class PageRecorder : public CollectionRecorder {
public:
    using CollectionRecorder::CollectionRecorder;

    void PageDone(const std::string& nextCursor, const korvex::engine::CollectionFigures& f) override
    {
        Add("done page " + std::to_string(f.page) + " next " + nextCursor);
    }
};

// Hands on every event but the end: the journal then sees the collection as a kill would leave it.
class CutBeforeTheEnd : public korvex::engine::CollectionFanOut {
public:
    using CollectionFanOut::CollectionFanOut;
    void CollectionEnded(const korvex::engine::CollectionEnd&, const korvex::engine::CollectionFigures&) override {}
};

}  // namespace

class CollectionResumeTest : public korvex::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        auto settings = service.Settings();
        settings.commentsPerPage = 3;
        service.SetSettings(settings);
    }

    PageRecorder Collect(CollectionInputs inputs, korvex::engine::CollectionObserver* also = nullptr)
    {
        PageRecorder recorder(stop);
        korvex::engine::CollectionFanOut observers({&recorder});
        CutBeforeTheEnd cut({&recorder, also});
        CommentCollection(std::move(inputs), config, regions, fast).Run(also ? cut : observers);
        return recorder;
    }

    std::unique_ptr<korvex::journal::Journal> OpenJournal()
    {
        korvex::journal::JournalOpening opening =
            korvex::journal::Journal::Open(folder.Path() / "journal.db", korvex::engine::SystemEpochSeconds());
        EXPECT_EQ(opening.problem, "");
        return std::move(opening.journal);
    }

    SampleRegions regions;
    korvex::test::TempFolder folder;
};

// After each page the collection says where the next one begins; carried on from there, it asks
// for the saved cursor first and skips what the cut page had already given.
TEST_F(CollectionResumeTest, ACutCollectionCarriesOnAtItsSavedCursorAndSkipsWhatItHad)
{
    const PageRecorder whole = Collect({"7003", 3});
    ASSERT_EQ(whole.comments.size(), 9u);
    EXPECT_EQ(std::count(whole.events.begin(), whole.events.end(), "done page 2 next 6"), 1);
    EXPECT_EQ(whole.events[whole.events.size() - 2], "done page 3 next 9");
    service.ClearRequests();

    CollectionInputs inputs("7003", 3);
    inputs.firstPage = 2;
    inputs.firstCursor = "3";
    inputs.knownComments = {CommentIdentity(whole.comments[3])};
    const PageRecorder resumed = Collect(inputs);

    EXPECT_EQ(Cursors(), (std::vector<std::string>{"3", "6"}));
    ASSERT_EQ(resumed.comments.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(CommentIdentity(resumed.comments[i]), CommentIdentity(whole.comments[4 + i])) << i;
    EXPECT_EQ(resumed.events.front(), "start 7003 3");
    EXPECT_EQ(resumed.events[1], "page 2: 3");
    EXPECT_TRUE(resumed.events[2].starts_with("read 2/3 2/3 ")) << resumed.events[2];
    EXPECT_EQ(resumed.events.back(), "end finished");
}

// A comment's identity is the service's id when it has one, else who wrote what when.
TEST_F(CollectionResumeTest, CommentsAreToldApartByTheirIdOrByWhoWroteWhatWhen)
{
    const PageRecorder whole = Collect({"7005", 8});
    ASSERT_EQ(whole.comments.size(), korvex::sampleservice::VideoComments("7005").size());
    std::set<std::string> identities;
    bool withoutId = false;
    for (const korvex::engine::Comment& comment : whole.comments) {
        identities.insert(CommentIdentity(comment));
        withoutId = withoutId || comment.cid.empty();
    }
    EXPECT_EQ(identities.size(), whole.comments.size());
    EXPECT_TRUE(withoutId) << "the sample has comments without a cid";

    korvex::engine::Comment comment;
    comment.cid = "7300000000000000001";
    comment.uid = "1";
    const std::string byId = CommentIdentity(comment);
    comment.text = "another text";
    EXPECT_EQ(CommentIdentity(comment), byId);
    comment.cid.clear();
    const std::string byContent = CommentIdentity(comment);
    EXPECT_NE(byContent, byId);
    comment.createTime = 1;
    EXPECT_NE(CommentIdentity(comment), byContent);
}

TEST_F(CollectionResumeTest, ASessionsCutCollectionsAreThoseWithPagesLeft)
{
    using korvex::journal::RunRecord;
    korvex::journal::RestorableSession session;
    session.comments = {{"7001", "11", "n", "u1", "r", "s", "a", "t", 1},
                        {"7002", "12", "n", "u2", "r", "s", "b", "t", 2},
                        {"7001", "", "n", "u3", "r", "s", "c", "t", 3}};
    session.cutRuns = {
        {1, "comments", "7001", "pages=3", 1, "3", false, {}},    // carries on at page 2
        {2, "comments", "7002", "pages=2", 0, "", false, {}},     // cut before its first page was done
        {3, "comments", "7003", "pages=2", 2, "10", false, {}},   // every page done: nothing to carry on
        {4, "search", "杭州", "mode=place pages=2", 1, "", false, {}},
        {5, "comments", "7004", "unreadable", 0, "", false, {}},
    };
    const std::vector<korvex::engine::CutCollection> cuts = korvex::engine::CutCollections(session);
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_EQ(cuts[0].videoId, "7001");
    EXPECT_EQ(cuts[0].knownComments.size(), 2u) << "only that video's comments";
    EXPECT_EQ(cuts[1].videoId, "7002");

    const CollectionInputs carried = korvex::engine::ResumeInputs(cuts[0]);
    EXPECT_EQ(carried.pages, 3);
    EXPECT_EQ(carried.firstPage, 2);
    EXPECT_EQ(carried.firstCursor, "3");
    const CollectionInputs fromTheStart = korvex::engine::ResumeInputs(cuts[1]);
    EXPECT_EQ(fromTheStart.firstPage, 1);
    EXPECT_EQ(fromTheStart.firstCursor, "0");
}

// What a kill mid-page leaves in the journal: the run with the pages done and the next page's
// cursor, and the comments of those pages; the page being read is carried on from its start.
TEST_F(CollectionResumeTest, TheJournalHoldsTheRunAndEveryCommentOfThePagesDone)
{
    std::vector<korvex::engine::Comment> collected;
    {
        std::unique_ptr<korvex::journal::Journal> journal = OpenJournal();
        korvex::engine::CollectionJournal recording(journal.get(), "7006", 3, std::nullopt, nullptr);
        const PageRecorder recorder = [&] {
            PageRecorder stopped(stop);
            stopped.stopOn = "read 2/3 2/3";
            CutBeforeTheEnd cut({&stopped, &recording});
            CommentCollection({"7006", 3}, config, regions, fast).Run(cut);
            return stopped;
        }();
        collected = recorder.comments;
        ASSERT_EQ(collected.size(), 5u);
    }

    std::unique_ptr<korvex::journal::Journal> journal = OpenJournal();
    const korvex::journal::RestorableSession session = journal->Restorable();
    ASSERT_EQ(session.cutRuns.size(), 1u);
    EXPECT_EQ(session.cutRuns[0].target, "7006");
    EXPECT_EQ(session.cutRuns[0].pagesDone, 1);
    EXPECT_EQ(session.cutRuns[0].nextCursor, "3");
    EXPECT_EQ(korvex::engine::PagesOfCommentRun(session.cutRuns[0].settings), 3);
    // The journal is closed like a crash here but for its last commit, which holds page 2's start.
    ASSERT_GE(session.comments.size(), 3u);
    for (std::size_t i = 0; i < session.comments.size(); ++i) {
        EXPECT_EQ(session.comments[i].videoId, "7006");
        EXPECT_EQ(session.comments[i].uid, collected[i].uid) << i;
        EXPECT_EQ(session.comments[i].region, collected[i].region) << i;
        EXPECT_EQ(session.comments[i].createTime, collected[i].createTime) << i;
    }
}

// A search's runs say how each keyword ended: one whose paging ended at a lost page is no finished
// one, also when the keywords after it went well, so that a carried-on batch searches it again.
TEST_F(CollectionResumeTest, ASearchRecordsWhichKeywordsLostAPage)
{
    FailRequests(korvex::sampleservice::FailureMode::Error, 1, 3);
    {
        std::unique_ptr<korvex::journal::Journal> journal = OpenJournal();
        ASSERT_TRUE(journal->BeginBatch({}));
        korvex::engine::SearchJournal recording(journal.get(), korvex::engine::SearchMode::Keyword, 2, nullptr);
        const korvex::engine::SearchEnd end =
            korvex::engine::VideoSearch({{"美食", "火锅"}, korvex::engine::SearchMode::Keyword, 2}, config, fast)
                .Run(recording);
        ASSERT_EQ(end.lostPages.size(), 1u);
        // Dropped without a clean end, as a kill leaves it.
    }
    const korvex::journal::RestorableSession session = OpenJournal()->Restorable();
    ASSERT_TRUE(session.batch);
    ASSERT_EQ(session.batchRuns.size(), 2u);
    EXPECT_EQ(session.batchRuns[0].target, "美食");
    EXPECT_EQ(session.batchRuns[0].endReason, "pages lost");
    EXPECT_EQ(session.batchRuns[1].target, "火锅");
    EXPECT_EQ(session.batchRuns[1].endReason, "finished");
}
