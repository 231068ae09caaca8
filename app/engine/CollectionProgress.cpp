#include "app/engine/CollectionProgress.h"

#include <algorithm>

namespace korvex::engine {

namespace {

using Milliseconds = std::chrono::milliseconds;

// Comments not yet completed: the rest of the page being read, and the pages still to come at the
// average of the pages loaded so far.
double CommentsLeft(const CollectionFigures& figures)
{
    if (figures.page <= 0)
        return 0.0;
    const long long onLoadedPages = figures.comments - figures.commentOnPage + figures.commentsOnPage;
    const double perPage = static_cast<double>(onLoadedPages) / static_cast<double>(figures.page);
    const long long pagesToCome = std::max(0LL, figures.pages - figures.page);
    return static_cast<double>(figures.commentsOnPage - figures.commentOnPage) +
           perPage * static_cast<double>(pagesToCome);
}

}  // namespace

void CollectionProgress::Started(Clock::time_point at)
{
    *this = {};
    start_ = at;
}

void CollectionProgress::PageLoaded(const CollectionFigures& figures)
{
    figures_ = figures;
}

void CollectionProgress::CommentCompleted(const CollectionFigures& figures, Clock::time_point at)
{
    figures_ = figures;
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

std::optional<Milliseconds> CollectionProgress::Remaining(Clock::time_point now) const
{
    if (end_)
        return Milliseconds(0);
    if (!start_ || !lastComment_ || figures_.comments <= 0)
        return std::nullopt;
    using DoubleMs = std::chrono::duration<double, std::milli>;
    const double perComment = DoubleMs(*lastComment_ - *start_).count() / static_cast<double>(figures_.comments);
    const double sinceLast = DoubleMs(now - *lastComment_).count();
    return Milliseconds(static_cast<long long>(std::max(0.0, perComment * CommentsLeft(figures_) - sinceLast)));
}

}  // namespace korvex::engine
