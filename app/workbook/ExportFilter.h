#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvex::app {

// Columns of a comment-list row: 序号, 用户, UID, 地区, sec_uid, 内容, 时间; after them, not shown,
// the id of the video the comment belongs to.
inline constexpr std::size_t kCommentRegionColumn = 3;
inline constexpr std::size_t kCommentTextColumn = 5;
inline constexpr std::size_t kCommentTimeColumn = 6;
inline constexpr std::size_t kCommentVideoIdCell = 7;
inline constexpr std::size_t kCommentCellCount = 8;

// Which comment-list rows the export writes. With neither box ticked every row passes. Otherwise
// the tested cell is the comment text when "by text" is ticked (also when both are) and the region
// when only "by region" is; a row passes when every keyword line occurs in that cell (a
// case-sensitive substring test on UTF-8). An empty keyword box has no lines and passes every row;
// an empty line is an empty keyword, which occurs in every non-empty cell and in no empty one.
class ExportFilter {
public:
    ExportFilter(std::string_view keywordsText, bool byText, bool byRegion);

    // The export reads the boxes again for every row.
    void SetTicks(bool byText, bool byRegion);

    bool Passes(const std::vector<std::string>& listRow) const;

    const std::vector<std::string>& Keywords() const { return keywords_; }

private:
    std::vector<std::string> keywords_;
    bool byText_;
    bool byRegion_;
};

}  // namespace korvex::app
