/*
 * Decides row by row whether a comment is exported, testing the keyword lines, split once at
 * construction, against the one cell that the current ticks select.
 */
#include "app/workbook/ExportFilter.h"

#include "platform/core/TextLines.h"

namespace korvex::app {

ExportFilter::ExportFilter(std::string_view keywordsText, bool byText, bool byRegion)
    : keywords_(platform::SplitLines(keywordsText)), byText_(byText), byRegion_(byRegion)
{
}

void ExportFilter::SetTicks(bool byText, bool byRegion)
{
    byText_ = byText;
    byRegion_ = byRegion;
}

bool ExportFilter::Passes(const std::vector<std::string>& listRow) const
{
    if (!byText_ && !byRegion_)
        return true;
    const std::size_t column = byText_ ? kCommentTextColumn : kCommentRegionColumn;
    static const std::string kNoCell;
    // A row too short for the tested column counts as an empty cell, so it fails once there is a
    // keyword line.
    const std::string& tested = column < listRow.size() ? listRow[column] : kNoCell;
    for (const auto& keyword : keywords_) {
        // find("") would match an empty cell too; an empty keyword needs something to occur in.
        if (keyword.empty() ? tested.empty() : tested.find(keyword) == std::string::npos)
            return false;
    }
    return true;
}

}  // namespace korvex::app
