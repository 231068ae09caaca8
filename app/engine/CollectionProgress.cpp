/*
 * Keeps the latest figures and a few moments of a collection and works out elapsed time, expected
 * comments and remaining time from them on request. Started must come first, since nothing is
 * measured without a start. Each completed comment then moves the end of the measured span, and
 * Ended freezes the elapsed time and leaves only queued collections in the estimate.
 */
#include "app/engine/CollectionProgress.h"

#include <algorithm>
#include <cmath>

namespace korvex::engine {

namespace {

using Milliseconds = std::chrono::milliseconds;
using DoubleMs = std::chrono::duration<double, std::milli>;

// Comments not yet completed: the rest of the page being read, and the pages still to come at the
// average of the pages loaded so far.
double CommentsLeft(const CollectionFigures& figures)
{
    if (figures.page <= 0)
        return 0.0;
    // On page 3 of 5, at comment 5 of 20 with 45 read, the loaded pages hold 45 - 5 + 20 = 60, or
    // 20 a page. That leaves 15 here and 40 to come, 55 in all.
    const long long onLoadedPages = figures.comments - figures.commentOnPage + figures.commentsOnPage;
    const double perPage = static_cast<double>(onLoadedPages) / static_cast<double>(figures.page);
    const long long pagesToCome = std::max(0LL, figures.pages - figures.page);
    return static_cast<double>(figures.commentsOnPage - figures.commentOnPage) +
           perPage * static_cast<double>(pagesToCome);
}

}  // namespace

void CollectionProgress::Started(Clock::time_point at)
{
    // Read before the reset wipes the moments it is drawn from. If no comment was completed, Pace
    // gives the older pace, which is so passed on.
    const std::optional<double> pace = Pace();
    *this = {};
    earlierPace_ = pace;
    start_ = at;
}

void CollectionProgress::PageLoaded(const CollectionFigures& figures)
{
    figures_ = figures;
}

void CollectionProgress::CommentCompleted(const CollectionFigures& figures, Clock::time_point at)
{
    figures_ = figures;
    if (!firstComment_) {
        firstComment_ = at;
        // The base for Pace: a resumed collection may begin at 41 rather than 1, and only comments
        // after this one are divided by.
        firstCommentCount_ = figures.comments;
    }
    lastComment_ = at;
}

void CollectionProgress::Ended(Clock::time_point at)
{
    end_ = at;
}

Milliseconds CollectionProgress::Elapsed(Clock::time_point now) const
{
    if (!start_)
        return Milliseconds(0);
    return std::chrono::duration_cast<Milliseconds>(std::max(end_.value_or(now) - *start_, Clock::duration(0)));
}

std::optional<double> CollectionProgress::Pace() const
{
    if (!start_ || !lastComment_ || figures_.comments <= 0)
        return earlierPace_;
    // First comment at 10 s with count 1, last at 40 s with count 4: 30,000 ms over 3 comments is
    // 10,000 ms each.
    if (figures_.comments > firstCommentCount_)
        return DoubleMs(*lastComment_ - *firstComment_).count() /
               static_cast<double>(figures_.comments - firstCommentCount_);
    // One comment so far: its span from the start.
    return DoubleMs(*lastComment_ - *start_).count();
}

std::optional<long long> CollectionProgress::ExpectedComments() const
{
    if (end_)
        return figures_.comments;
    if (figures_.page <= 0)
        return std::nullopt;
    return figures_.comments + std::llround(CommentsLeft(figures_));
}

std::optional<Milliseconds> CollectionProgress::Remaining(Clock::time_point now, long long collectionsToCome) const
{
    collectionsToCome = std::max(0LL, collectionsToCome);
    if (end_ && collectionsToCome == 0)
        return Milliseconds(0);
    const std::optional<double> pace = Pace();
    const std::optional<long long> expected = ExpectedComments();
    if (!start_ || !pace || !expected)
        return std::nullopt;
    const double left = (end_ ? 0.0 : CommentsLeft(figures_)) +
                        static_cast<double>(collectionsToCome) * static_cast<double>(*expected);
    // Time already spent on the comment under way is taken off: at 10,000 ms a comment with 6
    // left, 4,000 ms after the last one, 56,000 ms remain.
    const double sinceLast = lastComment_ && !end_ ? DoubleMs(now - *lastComment_).count() : 0.0;
    return Milliseconds(static_cast<long long>(std::max(0.0, *pace * left - sinceLast)));
}

}  // namespace korvex::engine
