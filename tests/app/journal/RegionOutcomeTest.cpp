// How each comment's region lookup ended is kept, and a region whose lookup failed is the only one
// a later reading replaces.
#include "app/journal/CommentKey.h"
#include "JournalFixture.h"

namespace korvex::journal::test {
namespace {

// Collected again, a comment keeps its stored cells, but a region whose lookup had failed takes a
// reading that did not fail; a region looked up again on its own is recorded too.
TEST_F(JournalTest, OnlyARegionWhoseLookupFailedIsReplacedByALaterReading)
{
    std::unique_ptr<Journal> journal = OpenJournal();
    const auto with = [](const char* cid, const char* region, const char* outcome) {
        CommentRecord comment = Comment("7301", cid, cid);
        comment.region = region;
        comment.regionOutcome = outcome;
        return comment;
    };
    const struct {
        const char* name;
        CommentRecord first;
        CommentRecord again;
        const char* region;
        const char* outcome;
    } cases[] = {
        {"failed, then found", with("1", "", "failed"), with("1", "IP属地：浙江", "found"), "IP属地：浙江", "found"},
        {"failed, then none shown", with("2", "", "failed"), with("2", "", "none"), "", "none"},
        {"failed twice", with("3", "", "failed"), with("3", "", "failed"), "", "failed"},
        {"found, then failed", with("4", "IP属地：北京", "found"), with("4", "", "failed"), "IP属地：北京", "found"},
        {"found, then another", with("5", "IP属地：北京", "found"), with("5", "IP属地：上海", "found"), "IP属地：北京",
         "found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(journal->AddComment(c.first), CommentStored::Added);
        EXPECT_EQ(journal->AddComment(c.again), CommentStored::AlreadyStored);
    }
    CommentRecord failed = with("6", "", "failed");
    ASSERT_EQ(journal->AddComment(failed), CommentStored::Added);
    ASSERT_TRUE(journal->UpdateRegion("7301", CommentKey(failed), "IP属地：云南", "found"));
    ASSERT_TRUE(journal->Commit());
    journal.reset();

    const RestorableSession restorable = OpenJournal()->Restorable();
    ASSERT_EQ(restorable.comments.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(restorable.comments[i].region, cases[i].region);
        EXPECT_EQ(restorable.comments[i].regionOutcome, cases[i].outcome);
    }
    EXPECT_EQ(restorable.comments.back().region, "IP属地：云南");
    EXPECT_EQ(restorable.comments.back().regionOutcome, "found");
}

}  // namespace
}  // namespace korvex::journal::test
