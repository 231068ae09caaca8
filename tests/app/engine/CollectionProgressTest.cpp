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
    progress.CommentCompleted(Figures(1, 4, 6, 6, 6), t0 + seconds(6));
    progress.PageLoaded(Figures(2, 4, 2, 0, 6));
    progress.CommentCompleted(Figures(2, 4, 2, 1, 7), t0 + seconds(14));
    // 14 s over 7 comments; 1 left on page 2, then 2 pages of (6 + 2) / 2 comments.
    EXPECT_EQ(progress.Remaining(t0 + seconds(14)), seconds(2 * (1 + 2 * 4)));
}

TEST(CollectionProgress, TheLastPageLeavesOnlyItsOwnComments)
{
    CollectionProgress progress;
    progress.Started(t0);
    progress.PageLoaded(Figures(1, 1, 3, 0, 0));
    progress.CommentCompleted(Figures(1, 1, 3, 3, 3), t0 + seconds(3));
    EXPECT_EQ(progress.Remaining(t0 + seconds(3)), milliseconds(0));
}
