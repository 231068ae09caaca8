// The region and per-day tables of a million comments, as the summary sheet and batch mode count
// them, and the statistics view's count of a comment list of a million rows (window offscreen).
//
//   QT_QPA_PLATFORM=offscreen bench_stats [comments]

#include "app/ApplicationState.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/StatisticsView.h"
#include "app/stats/CommentTally.h"
#include "bench/support/SampleComments.h"

#include <QApplication>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Region and time cells of comment i: 34 regions and a few foreign ones, with and without the
// label, some empty; times over 40 days.
std::pair<std::string, std::string> Cells(int i)
{
    static const std::array<const char*, 40> kRegions = {
        "浙江", "北京", "上海", "广东", "四川", "江苏", "湖北", "福建", "山东", "河南", "云南", "陕西", "湖南", "安徽",
        "江西", "河北", "山西", "辽宁", "吉林", "黑龙江", "广西", "海南", "贵州", "甘肃", "青海", "内蒙古", "宁夏", "新疆",
        "西藏", "重庆", "天津", "香港", "澳门", "台湾", "美国", "日本", "韩国", "英国", "加拿大", "澳大利亚"};
    std::string region;
    // Every 17th comment, starting with comment 0, keeps an empty region. Odd-numbered ones carry
    // the label before the name, so the tally meets both spellings of a region.
    if (i % 17 != 0)
        region = std::string(i % 2 ? "IP属地：" : "") + kRegions[static_cast<std::size_t>(i * 7919) % kRegions.size()];
    char time[32];
    // Days stay within 1 to 28, so each date is valid in both months used. Comment 61 gives
    // 2026-11-06 13:01:01.
    std::snprintf(time, sizeof time, "2026-%02d-%02d %02d:%02d:%02d", 11 + (i / 30) % 2, 1 + i % 28, i % 24, i % 60,
                  (i / 60) % 60);
    return {region, time};
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to exist before the window and the view below, and takes Qt's own options out of argc
    // and argv before the count is read from argv[1].
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1'000'000;

    // Built ahead of the clock, so making the strings is not counted as tallying.
    std::vector<std::pair<std::string, std::string>> cells;
    cells.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        cells.push_back(Cells(i));

    auto start = Clock::now();
    korvex::stats::CommentTally tally;
    for (std::size_t i = 0; i < cells.size(); ++i)
        tally.Add(cells[i].first, cells[i].second, i % 101 == 0);
    const double adding = Seconds(start);
    start = Clock::now();
    const auto regions = tally.regions.Table();
    const auto days = tally.times.PerDay();
    const auto overTime = tally.times.OverTime();
    const double tables = Seconds(start);
    std::printf("%d comments: %zu region rows, %zu days, %zu buckets over time\n", count, regions.size(),
                days.buckets.size(), overTime.buckets.size());
    // The limit applies to counting and table making together. It is only printed: going over does
    // not change the exit status.
    std::printf("  both tables: %.3f s (counting %.3f s, making the tables %.4f s); limit 1 s: %s\n", adding + tables,
                adding, tables, adding + tables < 1.0 ? "within" : "OVER");

    korvex::app::ApplicationState state;
    korvex::app::MainWindow window(state);
    std::vector<std::vector<std::string>> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> row = korvex::bench::SampleCommentRow(i);
        // Columns 3 and 6 get the cells tallied above, so both measurements work on the same
        // regions and times.
        row[3] = cells[static_cast<std::size_t>(i)].first;
        row[6] = cells[static_cast<std::size_t>(i)].second;
        // Blocks of 5000 consecutive rows share one value in this last column: row 12345 gets
        // 7002.
        row.push_back(std::to_string(7000 + i / 5000));
        rows.push_back(std::move(row));
    }
    window.CommentList()->AppendRows(rows);
    rows.clear();
    // clear() keeps the capacity, so this asks for the memory back before the view is timed.
    rows.shrink_to_fit();
    korvex::app::StatisticsView view(window);
    start = Clock::now();
    view.Refresh();
    const double refresh = Seconds(start);
    // The printed wait is four times the measured refresh but at least 0.3 s: 0.05 s gives 0.3 s,
    // 0.2 s gives 0.8 s.
    std::printf("  the view's count and redraw of a list of %d rows: %.3f s (it then waits %.1f s before the next)\n",
                count, refresh, std::max(0.3, 4 * refresh));
    // Success depends only on the view having counted each row, not on speed.
    return view.Tally().Comments() == count ? 0 : 1;
}
