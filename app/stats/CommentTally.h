#pragma once

#include "app/stats/RegionTally.h"
#include "app/stats/TimeTally.h"

#include <string_view>

namespace korvex::stats {

// The figures of a set of comments, added one at a time: comments per region and over time. The
// window's statistics view, the workbook's summary sheet and batch mode's region lines all read it.
class CommentTally {
public:
    // One comment: its region cell ("IP属地：广东", "广东" or empty), its time cell
    // ("yyyy-MM-dd hh:mm:ss" or empty) and whether its region lookup failed.
    void Add(std::string_view regionCell, std::string_view timeCell, bool regionLookupFailed = false);

    long long Comments() const { return regions.Comments(); }

    RegionTally regions;
    TimeTally times;
};

}  // namespace korvex::stats
