/*
 * Feeds one comment to both tallies; only the region tally hears of a failed lookup.
 */
#include "app/stats/CommentTally.h"

namespace korvex::stats {

void CommentTally::Add(std::string_view regionCell, std::string_view timeCell, bool regionLookupFailed)
{
    regions.Add(regionCell, regionLookupFailed);
    times.Add(timeCell);
}

}  // namespace korvex::stats
