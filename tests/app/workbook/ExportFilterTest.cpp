/*
 * Runs a small fixed list of rows through the export filter and compares the indexes of those that
 * pass. The table covers the keyword box and both ticks together, since the ticks choose which
 * column the keywords are looked for in. A second test changes the ticks on a living filter.
 */
#include "app/workbook/ExportFilter.h"

#include <gtest/gtest.h>

namespace korvex::app {
namespace {

using Row = std::vector<std::string>;

// 序号, 用户, UID, 地区, sec_uid, 内容, 时间
const std::vector<Row> kRows = {
    {"1", "张三", "111", "IP属地：浙江", "s0", "今天去杭州西湖玩", "t"},
    {"2", "李四", "222", "IP属地：北京", "s1", "浙江杭州很好", "t"},
    {"3", "王五", "333", "", "s2", "", "t"},
    {"4", "赵六", "444", "IP属地：浙江", "s3", "西湖边的杭州人", "t"},
    {"5", "短行"},
    {"6", "钱七", "666", "IP属地：海外", "s5", "ABC def", "t"},
};

std::vector<int> Passing(const ExportFilter& filter)
{
    std::vector<int> passing;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (filter.Passes(kRows[i]))
            passing.push_back(static_cast<int>(i));
    }
    return passing;
}

TEST(ExportFilter, TestsTheTickedColumnForEveryKeywordLine)
{
    // An empty box passes every row, but a box holding only a line break drops rows 2 and 4, whose
    // tested column is empty or absent. Case matters: "abc" finds nothing, "ABC" finds row 5.
    const struct {
        const char* keywords;
        bool byText;
        bool byRegion;
        std::vector<int> passing;
    } cases[] = {
        {"", false, false, {0, 1, 2, 3, 4, 5}},
        {"杭州\r\n西湖", false, false, {0, 1, 2, 3, 4, 5}},
        {"杭州\r\n西湖", true, false, {0, 3}},
        {"杭州\n西湖", true, false, {0, 3}},
        {"浙江", false, true, {0, 3}},
        {"浙江", true, true, {1}},
        {"", true, false, {0, 1, 2, 3, 4, 5}},
        {"", false, true, {0, 1, 2, 3, 4, 5}},
        {"杭州\r\n\r\n西湖", true, false, {0, 3}},
        {"\r\n", true, false, {0, 1, 3, 5}},
        {"\r\n", false, true, {0, 1, 3, 5}},
        {"杭州\r\n", true, false, {0, 1, 3}},
        {"abc", true, false, {}},
        {"ABC", true, false, {5}},
        {"IP属地", false, true, {0, 1, 3, 5}},
        {"西湖\r\n火星", true, false, {}},
    };
    for (const auto& c : cases) {
        const ExportFilter filter(c.keywords, c.byText, c.byRegion);
        EXPECT_EQ(Passing(filter), c.passing)
            << "keywords \"" << c.keywords << "\" byText " << c.byText << " byRegion " << c.byRegion;
    }
}

TEST(ExportFilter, TicksCanChangeBetweenRows)
{
    ExportFilter filter("浙江", true, false);
    EXPECT_EQ(Passing(filter), (std::vector<int>{1}));
    // New ticks apply from the next row tested and leave the keywords alone; with no tick every
    // row passes.
    filter.SetTicks(false, true);
    EXPECT_EQ(Passing(filter), (std::vector<int>{0, 3}));
    filter.SetTicks(false, false);
    EXPECT_EQ(Passing(filter).size(), kRows.size());
    EXPECT_EQ(filter.Keywords(), (std::vector<std::string>{"浙江"}));
}

}  // namespace
}  // namespace korvex::app
