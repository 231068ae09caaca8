// The tables every view of the comments' figures reads: regions named the same however the cell
// writes them, "其他", "未知" and failed lookups apart, bounded by hostile input; days as the list
// shows them (across midnight in the machine's zone), hours for a short span.
#include "app/engine/TimestampFormatter.h"
#include "app/stats/CommentTally.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace korvex::stats {
namespace {

// Tests run twice: with TZ=Asia/Shanghai and with TZ=UTC.
bool InUtcPlus8()
{
    const char* zone = std::getenv("TZ");
    return zone && std::string(zone) == "Asia/Shanghai";
}

// A comment's time cell as the collection makes it from the service's seconds.
std::string Shown(long long seconds)
{
    return engine::TimestampFormatter(std::to_string(seconds) + "000");
}

struct Expected {
    std::string name;
    long long comments;
    RegionKind kind;
};

void ExpectTable(const std::vector<RegionRow>& table, const std::vector<Expected>& expected, long long total)
{
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(table[i].name, expected[i].name);
        EXPECT_EQ(table[i].comments, expected[i].comments);
        EXPECT_EQ(table[i].kind, expected[i].kind);
        EXPECT_DOUBLE_EQ(table[i].share, static_cast<double>(expected[i].comments) / static_cast<double>(total));
    }
}

TEST(RegionTally, NamesARegionTheSameHoweverTheCellWritesIt)
{
    const struct {
        const char* cell;
        const char* name;
    } cases[] = {
        {"IP属地：广东", "广东"},
        {"广东", "广东"},
        {"  IP属地： 广东 \n", "广东"},
        {"IP属地:广东", "广东"},
        {"\u3000IP属地：美国\u3000", "美国"},
        {"IP属地：🇯🇵日本", "🇯🇵日本"},
        {"IP属地：未知", ""},
        {"未知", ""},
        {"", ""},
        {"IP属地：", ""},
        {"ip属地：广东", "ip属地：广东"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegionName(c.cell), c.name) << c.cell;
}

TEST(RegionTally, CountsLargestFirstThenOtherUnknownAndFailedApart)
{
    RegionTally tally;
    for (const char* cell : {"IP属地：浙江", "浙江", "IP属地：北京", "IP属地：广东", "北京", "IP属地：浙江", "", "IP属地：未知",
                             "IP属地：上海", "其他"})
        tally.Add(cell);
    tally.Add("", true);
    tally.Add("", true);
    // A failed lookup of a row that still shows a region found before counts under that region.
    tally.Add("IP属地：上海", true);

    EXPECT_EQ(tally.Comments(), 13);
    EXPECT_EQ(tally.Failed(), 2);
    ExpectTable(tally.Table(), {{"浙江", 3, RegionKind::Named},
                                {"上海", 2, RegionKind::Named},
                                {"北京", 2, RegionKind::Named},
                                {"广东", 1, RegionKind::Named},
                                {"其他", 1, RegionKind::Other},
                                {"未知", 2, RegionKind::Unknown},
                                {"查询失败", 2, RegionKind::Failed}},
                13);
    // Two named: the rest joins "其他"; ties go by name.
    ExpectTable(tally.Table(2), {{"浙江", 3, RegionKind::Named},
                                 {"上海", 2, RegionKind::Named},
                                 {"其他", 4, RegionKind::Other},
                                 {"未知", 2, RegionKind::Unknown},
                                 {"查询失败", 2, RegionKind::Failed}},
                13);
}

TEST(RegionTally, EmptyAndOnlyKnownRegionsHaveNoRowsOfNothing)
{
    EXPECT_TRUE(RegionTally().Table().empty());
    RegionTally tally;
    tally.Add("IP属地：四川");
    ExpectTable(tally.Table(), {{"四川", 1, RegionKind::Named}}, 1);
}

TEST(RegionTally, HostileCellsAreBounded)
{
    RegionTally tally;
    // A name longer than kept is cut between characters: 30 three-byte characters, 64 bytes kept.
    std::string longName;
    for (int i = 0; i < 30; ++i)
        longName += "长";
    tally.Add("IP属地：" + longName);
    tally.Add(longName + "长长");
    const std::vector<RegionRow> first = tally.Table();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].name, longName.substr(0, 63));
    EXPECT_EQ(first[0].comments, 2);

    // Names beyond the bound count under "其他" and keep nothing more.
    for (std::size_t i = 0; i < RegionTally::kMaxDistinctRegions + 50; ++i)
        tally.Add("地区" + std::to_string(i));
    const std::vector<RegionRow> table = tally.Table();
    ASSERT_EQ(table.size(), RegionTally::kMaxDistinctRegions + 1);
    EXPECT_EQ(table.back().kind, RegionKind::Other);
    EXPECT_EQ(table.back().comments, 51);
    EXPECT_EQ(tally.Comments(), static_cast<long long>(RegionTally::kMaxDistinctRegions) + 52);
}

TEST(TimeTally, ReadsOnlyWholeValidTimes)
{
    const struct {
        const char* cell;
        bool valid;
    } cases[] = {
        {"2024-02-29 23:59:59", true}, {"2023-02-29 10:00:00", false}, {"2024-13-01 00:00:00", false},
        {"2024-03-09 24:00:00", false}, {"2024-03-09 16:00", false},   {"2024-03-09T16:00:02", false},
        {"", false},                    {"NaN-aN-aN aN:aN:aN", false}, {"275760-09-13 08:00:00", false},
        {"1969-12-31 23:59:59", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WallClockSeconds(c.cell).has_value(), c.valid) << c.cell;
    EXPECT_EQ(*WallClockSeconds("1970-01-02 00:00:01"), 86401);
    EXPECT_EQ(*WallClockSeconds("1969-12-31 23:00:00"), -3600);
    EXPECT_EQ(WallClockLabel(-3600, true), "1969-12-31 23:00");
}

TEST(TimeTally, CountsTheDaysTheListShowsAcrossMidnight)
{
    // 2026-12-13 15:30, 16:30 and 23:30 UTC and 2026-12-14 00:30 UTC: midnight in UTC+8 falls
    // between the first two, midnight in UTC between the last two.
    constexpr long long k1530 = 1797175800;
    TimeTally tally;
    for (const long long seconds : {k1530, k1530 + 3600, k1530 + 8 * 3600, k1530 + 9 * 3600})
        tally.Add(Shown(seconds));
    tally.Add("");

    const TimeTable days = tally.PerDay();
    ASSERT_EQ(days.buckets.size(), 2u);
    EXPECT_EQ(days.step, TimeStep::Day);
    EXPECT_EQ(days.buckets[0].label, "2026-12-13");
    EXPECT_EQ(days.buckets[1].label, "2026-12-14");
    EXPECT_EQ(days.buckets[0].comments, InUtcPlus8() ? 1 : 3);
    EXPECT_EQ(days.buckets[1].comments, InUtcPlus8() ? 3 : 1);
    EXPECT_EQ(tally.Undated(), 1);

    // Less than three days: per hour, the hours between with none listed as 0.
    const TimeTable hours = tally.OverTime();
    EXPECT_EQ(hours.step, TimeStep::Hour);
    ASSERT_EQ(hours.buckets.size(), 10u);
    EXPECT_EQ(hours.buckets.front().label, InUtcPlus8() ? "2026-12-13 23:00" : "2026-12-13 15:00");
    EXPECT_EQ(hours.buckets.back().label, InUtcPlus8() ? "2026-12-14 08:00" : "2026-12-14 00:00");
    const std::vector<long long> expected = {1, 1, 0, 0, 0, 0, 0, 0, 1, 1};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(hours.buckets[i].comments, expected[i]) << i;
}

TEST(TimeTally, ThreeDaysApartOrMoreIsPerDayWithTheDaysBetween)
{
    TimeTally tally;
    tally.Add("2026-12-10 09:00:00");
    tally.Add("2026-12-13 08:59:59");
    EXPECT_EQ(tally.OverTime().step, TimeStep::Hour);
    tally.Add("2026-12-13 09:00:00");
    tally.Add("2026-12-11 12:00:00");
    const TimeTable table = tally.OverTime();
    EXPECT_EQ(table.step, TimeStep::Day);
    std::vector<std::pair<std::string, long long>> days;
    for (const TimeBucket& bucket : table.buckets)
        days.emplace_back(bucket.label, bucket.comments);
    EXPECT_EQ(days, (std::vector<std::pair<std::string, long long>>{
                        {"2026-12-10", 1}, {"2026-12-11", 1}, {"2026-12-12", 0}, {"2026-12-13", 2}}));
}

TEST(TimeTally, ASpanOfYearsListsOnlyTheDaysWithComments)
{
    TimeTally tally;
    tally.Add("1970-01-01 00:00:00");
    tally.Add("2026-12-14 08:00:00");
    tally.Add("2026-12-14 09:00:00");
    const TimeTable table = tally.PerDay();
    ASSERT_EQ(table.buckets.size(), 2u);
    EXPECT_EQ(table.buckets[0].label, "1970-01-01");
    EXPECT_EQ(table.buckets[1].comments, 2);
}

TEST(CommentTally, AddsEachCommentToBothTables)
{
    CommentTally tally;
    tally.Add("IP属地：浙江", "2024-03-09 16:00:02");
    tally.Add("", "", true);
    EXPECT_EQ(tally.Comments(), 2);
    EXPECT_EQ(tally.regions.Failed(), 1);
    EXPECT_EQ(tally.times.Dated(), 1);
    EXPECT_EQ(tally.times.Undated(), 1);
}

}  // namespace
}  // namespace korvex::stats
