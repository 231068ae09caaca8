// The statistics view over the comment list: its bars and points are the tables' figures, read
// back from the charts themselves; it counts all rows or one video's; it follows rows as they
// arrive and are filled in; it saves both charts as a picture.
#include "PumpUntil.h"
#include "WindowFixture.h"
#include "app/ReportList.h"
#include "app/StatisticsView.h"
#include "app/Workflows.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

using korvex::app::StatisticsView;
using korvex::stats::CommentTally;
using korvex::test::PumpUntil;
using korvex::test::Utf8;

namespace {

struct Comment {
    const char* region;
    const char* text;
    const char* time;
    const char* video;
};

// Twelve named regions (浙江 most, then 北京), with and without their label, none, a failed
// lookup, emoji; times over less than three days.
const std::vector<Comment> kComments = {
    {"IP属地：浙江", "好😀", "2026-12-13 23:10:00", "7001"}, {"浙江", "一般", "2026-12-14 00:20:00", "7001"},
    {"IP属地：浙江", "🎉", "2026-12-14 00:40:00", "7001"},   {"IP属地：北京", "嗯", "2026-12-14 01:00:00", "7001"},
    {"北京", "好", "2026-12-14 02:00:00", "7001"},           {"", "没有地区", "2026-12-14 02:30:00", "7001"},
    {"IP属地：上海", "a", "2026-12-14 03:00:00", "7002"},    {"IP属地：广东", "b", "2026-12-14 03:00:00", "7002"},
    {"IP属地：四川", "c", "2026-12-14 03:00:00", "7002"},    {"IP属地：江苏", "d", "2026-12-14 03:00:00", "7002"},
    {"IP属地：湖北", "e", "2026-12-14 03:00:00", "7002"},    {"IP属地：福建", "f", "2026-12-14 03:00:00", "7002"},
    {"IP属地：山东", "g", "2026-12-14 03:00:00", "7002"},    {"IP属地：河南", "h", "2026-12-14 03:00:00", "7002"},
    {"IP属地：云南", "i", "2026-12-14 03:00:00", "7002"},    {"IP属地：陕西", "j", "2026-12-14 03:00:00", "7002"},
    {"", "查询失败的", "2026-12-14 04:00:00", "7002"},
};

class StatisticsViewTest : public korvex::test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        korvex::app::ConnectWorkflows(*window);
        for (const Comment& comment : kComments)
            Add(comment);
        // The last one's lookup failed.
        auto* list = window->CommentList();
        state.failedRegions.Add({list->RowKey(list->RowCount() - 1), "7002", "k", "s"});
    }

    int Add(const Comment& comment)
    {
        auto* list = window->CommentList();
        return list->InsertRow({std::to_string(list->RowCount() + 1), "用户", "1", comment.region, "sec",
                                comment.text, comment.time, comment.video});
    }

    StatisticsView* OpenView()
    {
        QTest::mouseClick(Find<QPushButton>("按钮_统计"), Qt::LeftButton);
        return window->findChild<StatisticsView*>();
    }

    // The table the view must show, counted here from the fixture.
    static CommentTally Expected(const std::vector<Comment>& comments, const char* video = nullptr)
    {
        CommentTally tally;
        for (std::size_t i = 0; i < comments.size(); ++i) {
            if (video == nullptr || std::string(comments[i].video) == video)
                tally.Add(comments[i].region, comments[i].time, i == kComments.size() - 1);
        }
        return tally;
    }

    static void ExpectShows(const StatisticsView& view, const CommentTally& tally)
    {
        const auto table = tally.regions.Table(StatisticsView::kNamedRegions);
        const auto bars = view.RegionBars();
        ASSERT_EQ(bars.size(), table.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            EXPECT_EQ(bars[i].name.toStdString(), table[i].name) << i;
            EXPECT_EQ(bars[i].value, static_cast<double>(table[i].comments)) << table[i].name;
        }
        const auto times = tally.times.OverTime();
        const auto points = view.TimePoints();
        ASSERT_EQ(points.size(), times.buckets.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].name.toStdString(), times.buckets[i].label) << i;
            EXPECT_EQ(points[i].value, static_cast<double>(times.buckets[i].comments)) << times.buckets[i].label;
        }
    }
};

TEST_F(StatisticsViewTest, BarsAndPointsAreTheTablesOfTheList)
{
    StatisticsView* view = OpenView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    const CommentTally expected = Expected(kComments);
    ExpectShows(*view, expected);
    // Ten named, the two smallest as "其他", then "未知" and the failed lookup apart.
    const auto bars = view->RegionBars();
    ASSERT_EQ(bars.size(), 13u);
    EXPECT_EQ(bars[0].name, Utf8("浙江"));
    EXPECT_EQ(bars[0].value, 3);
    EXPECT_EQ(bars[1].name, Utf8("北京"));
    EXPECT_EQ(bars[10].name, Utf8("其他"));
    EXPECT_EQ(bars[10].value, 2);
    EXPECT_EQ(bars[11].name, Utf8("未知"));
    EXPECT_EQ(bars[12].name, Utf8("查询失败"));
    EXPECT_EQ(bars[12].value, 1);
    // Less than three days: per hour, from 23:00 to 04:00.
    EXPECT_EQ(view->TimePoints().size(), 6u);
    EXPECT_EQ(view->TimePoints().front().name, Utf8("2026-12-13 23:00"));

    // A second click shows the same view.
    EXPECT_EQ(OpenView(), view);
    EXPECT_EQ(window->findChildren<StatisticsView*>().size(), 1);
}

TEST_F(StatisticsViewTest, CountsOneVideosRowsWhenChosen)
{
    StatisticsView* view = OpenView();
    auto* scope = view->findChild<QComboBox*>(Utf8("统计范围"));
    ASSERT_NE(scope, nullptr);
    ASSERT_EQ(scope->count(), 3) << "every row, then each video of the list";
    scope->setCurrentIndex(scope->findData(Utf8("7001")));
    ExpectShows(*view, Expected(kComments, "7001"));
    EXPECT_EQ(view->Tally().Comments(), 6);
    scope->setCurrentIndex(0);
    EXPECT_EQ(view->Tally().Comments(), static_cast<long long>(kComments.size()));
}

TEST_F(StatisticsViewTest, FollowsRowsAsTheyArriveAndAreFilledIn)
{
    StatisticsView* view = OpenView();
    const auto shown = [view] { return view->Tally().Comments(); };
    ASSERT_EQ(shown(), static_cast<long long>(kComments.size()));

    // A row whose lookup runs shows only its number, user and uid: not counted until filled in.
    auto* list = window->CommentList();
    const int row = list->InsertRow({std::to_string(list->RowCount() + 1), "新用户", "9", {}, {}, {}, {}, "7003"});
    ASSERT_TRUE(PumpUntil([&] {
        return view->findChild<QComboBox*>(Utf8("统计范围"))->findData(Utf8("7003")) >= 0;
    }));
    EXPECT_EQ(shown(), static_cast<long long>(kComments.size()));
    list->SetCells(row, {{3, "IP属地：浙江"}, {4, "sec9"}, {5, "新的"}, {6, "2026-12-17 10:00:00"}});
    ASSERT_TRUE(PumpUntil([&] { return shown() == static_cast<long long>(kComments.size()) + 1; }));
    std::vector<Comment> all = kComments;
    all.push_back({"IP属地：浙江", "新的", "2026-12-17 10:00:00", "7003"});
    ExpectShows(*view, Expected(all));
    // Now three days and more apart: per day.
    EXPECT_EQ(view->TimePoints().size(), 5u);

    // Many at once, appended as the restore does.
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 500; ++i)
        rows.push_back({"", "u", "1", "IP属地：云南", "s", "t", "2026-12-17 11:00:00", "7003"});
    list->AppendRows(rows);
    ASSERT_TRUE(PumpUntil([&] { return shown() == static_cast<long long>(all.size()) + 500; }));
    EXPECT_EQ(view->RegionBars().front().name, Utf8("云南"));
    EXPECT_EQ(view->RegionBars().front().value, 501) << "500 and the one before";

    // Clearing the list empties the charts.
    list->DeleteAllRows();
    ASSERT_TRUE(PumpUntil([&] { return shown() == 0; }));
    EXPECT_TRUE(view->RegionBars().empty());
    EXPECT_TRUE(view->TimePoints().empty());
}

TEST_F(StatisticsViewTest, SavesBothChartsAsAPicture)
{
    StatisticsView* view = OpenView();
    dialogs.fileToSave = runDirectory.filePath("charts");
    QTest::mouseClick(view->findChild<QPushButton*>(Utf8("按钮_保存统计图")), Qt::LeftButton);
    const QImage image(runDirectory.filePath("charts.png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.height(), 400);
    EXPECT_TRUE(dialogs.messages.empty());

    dialogs.fileToSave = runDirectory.filePath("missing/charts.png");
    QTest::mouseClick(view->findChild<QPushButton*>(Utf8("按钮_保存统计图")), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, korvex::platform::MessageIcon::Error);
}

}  // namespace
