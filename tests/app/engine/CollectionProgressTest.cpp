#include "app/engine/CollectionProgress.h"

#include <gtest/gtest.h>

using korvex::engine::CollectionFigures;
using korvex::engine::CollectionProgress;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

const CollectionProgress::Clock::time_point t0{};

CollectionFigures Figures(long long page, long long pages, long long onPage, long long commentOnPage,
                          long long comments)
{
    CollectionFigures figures;
    figures.page = page;
    figures.pages = pages;
    figures.commentsOnPage = onPage;
    figures.commentOnPage = commentOnPage;
    figures.comments = comments;
    return figures;
}

}  // namespace

TEST(CollectionProgress, ElapsedRunsFromTheStartAndStopsAtTheEnd)
{
    CollectionProgress progress;
    EXPECT_EQ(progress.Elapsed(t0 + seconds(5)), milliseconds(0));
    progress.Started(t0 + seconds(1));
    EXPECT_EQ(progress.Elapsed(t0 + seconds(4)), seconds(3));
    progress.Ended(t0 + seconds(6));
    EXPECT_EQ(progress.Elapsed(t0 + seconds(60)), seconds(5));
    EXPECT_EQ(progress.Remaining(t0 + seconds(60)), milliseconds(0));
}

TEST(CollectionProgress, NoEstimateUntilACommentIsCompleted)
{
    CollectionProgress progress;
    EXPECT_FALSE(progress.Remaining(t0));
    progress.Started(t0);
    progress.PageLoaded(Figures(1, 3, 4, 0, 0));
    EXPECT_FALSE(progress.Remaining(t0 + seconds(2)));
}

// Three pages of four comments, one second each: after two comments, ten are left.
TEST(CollectionProgress, TheCommentsLeftOnThisPageAndThePagesToComeAtTheMeasuredPace)
{
    CollectionProgress progress;
    progress.Started(t0);
    progress.PageLoaded(Figures(1, 3, 4, 0, 0));
    progress.CommentCompleted(Figures(1, 3, 4, 1, 1), t0 + seconds(1));
    progress.CommentCompleted(Figures(1, 3, 4, 2, 2), t0 + seconds(2));
    EXPECT_EQ(progress.Remaining(t0 + seconds(2)), seconds(10));
    // It counts down between comments, and never below zero.
    EXPECT_EQ(progress.Remaining(t0 + milliseconds(2500)), milliseconds(9500));
    EXPECT_EQ(progress.Remaining(t0 + seconds(30)), milliseconds(0));
}

// Pages to come count as many comments as the pages so far had on average; a slower stretch
// raises the measured pace.
TEST(CollectionProgress, PagesToComeCountTheAverageOfThePagesSoFar)
{
    CollectionProgress progress;
    progress.Started(t0);
    progress.PageLoaded(Figures(1, 4, 6, 0, 0));
    for (int i = 1; i <= 6; ++i)
        progress.CommentCompleted(Figures(1, 4, 6, i, i), t0 + seconds(i));
    progress.PageLoaded(Figures(2, 4, 2, 0, 6));
    progress.CommentCompleted(Figures(2, 4, 2, 1, 7), t0 + seconds(12));
    // 11 s over the 6 comments after the first; 1 left on page 2, then 2 pages of (6 + 2) / 2.
    EXPECT_EQ(progress.Remaining(t0 + seconds(12)), milliseconds(11'000 * (1 + 2 * 4) / 6));
    EXPECT_EQ(progress.ExpectedComments(), 7 + 1 + 2 * 4);
}

// The first comment also waited for the first page and the browser's first page load: the pace is
// what the comments after it took, once there are any.
TEST(CollectionProgress, ThePaceIsMeasuredBetweenCompletedComments)
{
    CollectionProgress progress;
    progress.Started(t0);
    progress.PageLoaded(Figures(1, 1, 10, 0, 0));
    progress.CommentCompleted(Figures(1, 1, 10, 1, 1), t0 + seconds(5));
    EXPECT_EQ(progress.Remaining(t0 + seconds(5)), seconds(9 * 5)) << "one comment: all there is to go by";
    progress.CommentCompleted(Figures(1, 1, 10, 2, 2), t0 + seconds(6));
    progress.CommentCompleted(Figures(1, 1, 10, 3, 3), t0 + seconds(7));
    EXPECT_EQ(progress.Remaining(t0 + seconds(7)), seconds(7));
}

// Queued collections are reckoned at the size of this one; the next one starts with the pace this
// one measured, before its own first comment.
TEST(CollectionProgress, CollectionsToComeAreEstimatedAtThisOnesSizeAndPace)
{
    CollectionProgress progress;
    progress.Started(t0);
    progress.PageLoaded(Figures(1, 2, 3, 0, 0));
    for (int i = 1; i <= 3; ++i)
        progress.CommentCompleted(Figures(1, 2, 3, i, i), t0 + seconds(2 * i));
    // 3 left of this one, 6 of each of the two to come, 2 s each.
    EXPECT_EQ(progress.Remaining(t0 + seconds(6), 2), seconds(2 * (3 + 2 * 6)));
    progress.Ended(t0 + seconds(20));
    EXPECT_EQ(progress.Remaining(t0 + seconds(20)), milliseconds(0));

    progress.Started(t0 + seconds(21));
    EXPECT_EQ(progress.Elapsed(t0 + seconds(22)), seconds(1)) << "a new start";
    EXPECT_FALSE(progress.Remaining(t0 + seconds(22))) << "its size is not known before its first page";
    progress.PageLoaded(Figures(1, 1, 4, 0, 0));
    EXPECT_EQ(progress.Remaining(t0 + seconds(22)), seconds(2 * 4));
}

TEST(CollectionProgress, TheLastPageLeavesOnlyItsOwnComments)
{
    CollectionProgress progress;
    progress.Started(t0);
    progress.PageLoaded(Figures(1, 1, 3, 0, 0));
    progress.CommentCompleted(Figures(1, 1, 3, 3, 3), t0 + seconds(3));
    EXPECT_EQ(progress.Remaining(t0 + seconds(3)), milliseconds(0));
}
