/*
 * Drives the comment list's export through the real window and reads the written workbook or CSV
 * back to compare it cell by cell. The fixture fills the list with three comments, and the tests
 * set keywords, check boxes and the target path, click "按钮4", then look at the file and at the
 * messages the dialogs recorded. The list, the recorded messages and the run directory are shared
 * by the steps within one test, so a test that exports several times goes through ExportTo, which
 * resets the file and the messages first. The last test clears the list in the middle of an
 * export.
 */
#include "WindowFixture.h"
#include "app/ExportProgressWindow.h"
#include "app/ReportList.h"
#include "app/Workflows.h"
#include "tests/app/workbook/WorkbookReader.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using korvex::app::testing::ReadCsv;
using korvex::app::testing::ReadWorkbook;
using korvex::app::testing::Values;
using korvex::test::Utf8;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// The seven columns files read by position expect, then the comment's video.
const std::vector<std::string> kHeader = {"序号", "用户", "uid", "地区", "sec_uid", "评论内容", "发布时间", "视频ID"};

}  // namespace

// The three rows are chosen to differ under the filters: the first text holds both 美食 and 推荐, the
// second only 美食, the third only 推荐. The third also has an empty region and long digit strings,
// one with leading zeros, which would be damaged if stored as numbers.
class CommentExportTest : public korvex::test::WindowFixture {
protected:
    // The base set-up has to come first, because the window is dereferenced right after it. The
    // workflows are connected here so that the buttons do their work.
    void SetUp() override
    {
        WindowFixture::SetUp();
        korvex::app::ConnectWorkflows(*window);
        AddComment("甲", "101", "IP属地：浙江", "MS4wA", "好吃的美食推荐", "2020-09-13 12:26:40", "7001");
        AddComment("乙", "102", "IP属地：广东", "MS4wB", "美食一般", "2020-09-13 12:27:40", "7001");
        AddComment("丙", "123456789012345678901", "", "000123456789012345678", "推荐这家", "2020-09-13 12:28:40",
                   "7234567890123456789");
    }

    // A row as the collection fills it, the video's id kept with it but not shown.
    void AddComment(const char* nickname, const char* uid, const char* region, const char* secUid, const char* text,
                    const char* time, const char* videoId)
    {
        auto* list = window->CommentList();
        // The row is inserted before the count is read, so numbering starts at 1.
        const int row = list->InsertRow();
        list->SetCell(row, 0, QString::number(list->RowCount()));
        const char* cells[] = {nickname, uid, region, secUid, text, time, videoId};
        // Column 0 already holds the number, hence the shift by one into the array. Column 7, the
        // video's id, lies beyond the seven columns the list shows.
        for (int column = 1; column <= 7; ++column)
            list->SetCell(row, column, Utf8(cells[column - 1]));
    }

    // Exports with the given filter settings into `name` in the run directory, as the button does.
    void ExportTo(const char* name, const char* keywords, bool byText, bool byRegion)
    {
        Find<QPlainTextEdit>("编辑框_导出关键词")->setPlainText(Utf8(keywords));
        Find<QCheckBox>("选择框1")->setChecked(byText);
        Find<QCheckBox>("选择框2")->setChecked(byRegion);
        dialogs.fileToSave = runDirectory.filePath(Utf8(name));
        // A file left by an earlier export in the same test must not pass for the result of this
        // one. The messages are cleared for the same reason: callers expect exactly one per
        // export.
        QFile::remove(dialogs.fileToSave);
        dialogs.messages.clear();
        // A failed assertion leaves only this helper, not the calling test, so callers still check
        // what they read back.
        ASSERT_TRUE(ClickAndWait("按钮4"));
    }

    // Exports with the given filter settings and returns the sheet's values.
    Rows Export(const char* keywords, bool byText, bool byRegion)
    {
        ExportTo("comments.xlsx", keywords, byText, byRegion);
        const auto sheets = ReadWorkbook(dialogs.fileToSave.toStdString());
        // An unreadable workbook becomes an empty result; callers assert on the row count before
        // indexing.
        return sheets.empty() ? Rows{} : Values(sheets.front());
    }

    // Reduces each exported row to "number:user", skipping the header, so a filter case can state
    // which rows remain and how they were renumbered.
    static std::vector<std::string> Numbers(const Rows& rows)
    {
        std::vector<std::string> column;
        for (std::size_t i = 1; i < rows.size(); ++i)
            column.push_back(rows[i][0] + ":" + rows[i][1]);
        return column;
    }
};

TEST_F(CommentExportTest, WholeListWithHeaderRunningCountAndTextCells)
{
    const Rows rows = Export("", false, false);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], kHeader);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "甲", "101", "IP属地：浙江", "MS4wA", "好吃的美食推荐",
                                                 "2020-09-13 12:26:40", "7001"}));
    EXPECT_EQ(rows[3][2], "123456789012345678901");
    EXPECT_EQ(rows[3][4], "000123456789012345678");
    EXPECT_EQ(rows[3][7], "7234567890123456789");
    EXPECT_EQ(window->CommentList()->ColumnCount(), 7) << "the list shows the id of no video";
    const auto sheets = ReadWorkbook(dialogs.fileToSave.toStdString());
    // Type "s" is a shared string. Every filled cell of the third row must be one, since a numeric
    // cell would round the 21-digit uid and drop the zeros that start the sec_uid.
    for (const auto& cell : sheets.front().rows[3]) {
        if (cell.value) {
            EXPECT_EQ(cell.type, "s");
        }
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, Utf8("导出成功!"));
    EXPECT_EQ(dialogs.messages[0].icon, korvex::platform::MessageIcon::Information);
    EXPECT_EQ(dialogs.fileFilters.back(), Utf8("表格文件（*.xlsx）|*.xlsx|CSV 文件（*.csv）|*.csv"));
    // The progress window must be gone once the export has ended.
    EXPECT_EQ(window->findChild<korvex::app::ExportProgressWindow*>(), nullptr);
}

TEST_F(CommentExportTest, FilterTestsTheTextOrTheRegionAsTheBoxesSay)
{
    // Each line of the keywords is one keyword, all of them must occur, and blank lines are
    // ignored: "美食\n推荐" keeps only 甲. Remaining rows are numbered anew, so 丙, third in the list,
    // becomes "2" under 推荐. With both boxes ticked the text decides: 浙江 then finds nothing
    // although 甲's region has it. No keywords, or no box ticked, keeps every row, even 丙 with its
    // empty region.
    const struct {
        const char* keywords;
        bool byText;
        bool byRegion;
        std::vector<std::string> numbered;
    } cases[] = {
        {"美食\n推荐", true, false, {"1:甲"}},
        {"推荐", true, false, {"1:甲", "2:丙"}},
        {"浙江", false, true, {"1:甲"}},
        {"浙江", true, true, {}},
        {"美食", true, true, {"1:甲", "2:乙"}},
        {"", false, true, {"1:甲", "2:乙", "3:丙"}},
        {"IP\n\n属地", false, true, {"1:甲", "2:乙"}},
        {"浙江", false, false, {"1:甲", "2:乙", "3:丙"}},
    };
    for (const auto& c : cases) {
        const Rows rows = Export(c.keywords, c.byText, c.byRegion);
        ASSERT_FALSE(rows.empty()) << c.keywords;
        EXPECT_EQ(rows[0], kHeader);
        EXPECT_EQ(Numbers(rows), c.numbered) << c.keywords << " " << c.byText << c.byRegion;
    }
}

// The dialog offers CSV beside the workbook: a name ending in ".csv", in any case, gets a CSV file
// with the workbook's header, columns and filter.
TEST_F(CommentExportTest, ACsvNameGetsACsvFileWithTheSameRows)
{
    for (const char* name : {"comments.csv", "评论.CSV"}) {
        ExportTo(name, "推荐", true, false);
        ASSERT_EQ(dialogs.messages.size(), 1u) << name;
        EXPECT_EQ(dialogs.messages[0].text, Utf8("导出成功!")) << name;
        const auto read = ReadCsv(dialogs.fileToSave.toStdString());
        ASSERT_TRUE(read.has_value()) << name;
        // The byte order mark lets spreadsheet programs recognise the file as UTF-8, which the
        // Chinese text needs.
        EXPECT_TRUE(read->byteOrderMark) << name;
        EXPECT_EQ(read->rows, (Rows{kHeader,
                                    {"1", "甲", "101", "IP属地：浙江", "MS4wA", "好吃的美食推荐", "2020-09-13 12:26:40",
                                     "7001"},
                                    {"2", "丙", "123456789012345678901", "", "000123456789012345678", "推荐这家",
                                     "2020-09-13 12:28:40", "7234567890123456789"}}))
            << name;
    }
}

TEST_F(CommentExportTest, EmptyListGivesTheHeaderOnly)
{
    window->CommentList()->DeleteAllRows();
    const Rows rows = Export("", false, false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], kHeader);
}

TEST_F(CommentExportTest, CancelDoesNothingAndAnUnwritableFolderIsReported)
{
    // An empty path stands for a cancelled save dialog.
    dialogs.fileToSave.clear();
    ASSERT_TRUE(ClickAndWait("按钮4"));
    EXPECT_TRUE(dialogs.messages.empty());

    // A regular file in the folder's place makes the write fail whatever rights the user running
    // the test has; a read-only folder would not stop root.
    const QString blocker = runDirectory.filePath("not-a-folder");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    dialogs.fileToSave = blocker + QStringLiteral("/comments.xlsx");
    ASSERT_TRUE(ClickAndWait("按钮4"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, korvex::platform::MessageIcon::Error);
    EXPECT_NE(dialogs.messages[0].text, Utf8("导出成功!"));
    EXPECT_EQ(window->findChild<korvex::app::ExportProgressWindow*>(), nullptr);
}

// The sheet "统计" counts the rows written, after the filter, and the failed lookups apart.
TEST_F(CommentExportTest, TheSummarySheetCountsTheRowsWritten)
{
    // Marks the third row, the one without a region, as a failed lookup, so it is counted under
    // 查询失败.
    window->State().failedRegions.Add({window->CommentList()->RowKey(2), "7234567890123456789", "c", "000123456789012345678"});
    const struct {
        const char* keywords;
        Rows regions;
    } cases[] = {
        {"", {{"地区", "评论数", "占比"}, {"广东", "1"}, {"浙江", "1"}, {"查询失败", "1"}}},
        {"推荐", {{"地区", "评论数", "占比"}, {"浙江", "1"}, {"查询失败", "1"}}},
    };
    // The text box stays ticked in both cases: the empty keyword filters nothing, while 推荐 drops 乙
    // and with it the line for 广东.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keywords);
        ExportTo("summary.xlsx", c.keywords, true, false);
        const auto sheets = ReadWorkbook(dialogs.fileToSave.toStdString());
        ASSERT_EQ(sheets.size(), 2u);
        EXPECT_EQ(sheets[1].name, "统计");
        const Rows values = Values(sheets[1]);
        ASSERT_GE(values.size(), c.regions.size());
        // Only the cells listed in the case are compared; the share in the third column is checked
        // by its heading alone.
        for (std::size_t i = 0; i < c.regions.size(); ++i)
            for (std::size_t j = 0; j < c.regions[i].size(); ++j)
                EXPECT_EQ(values[i][j], c.regions[i][j]) << i << "," << j;
        EXPECT_EQ(values[1][4], "2020-09-13");
        // All comments fall on one day and each region line counts one comment, so the day's count
        // equals the number of region lines: 3 unfiltered, 2 for 推荐.
        EXPECT_EQ(values[1][5], std::to_string(c.regions.size() - 1));
        EXPECT_EQ(sheets[1].charts.size(), 2u);
    }
}

TEST_F(CommentExportTest, ANameWithoutExtensionGetsXlsx)
{
    dialogs.fileToSave = runDirectory.filePath("named");
    ASSERT_TRUE(ClickAndWait("按钮4"));
    EXPECT_TRUE(QFile::exists(runDirectory.filePath("named.xlsx")));
    EXPECT_EQ(ReadWorkbook(runDirectory.filePath("named.xlsx").toStdString()).size(), 2u);
}

// The longest names a file system takes leave no room for a temporary name built from them.
TEST_F(CommentExportTest, ALongButLegalFileNameIsWrittenAndNothingElseIsLeft)
{
    const QString name = QString(235, QLatin1Char('c')) + QStringLiteral(".xlsx");
    ASSERT_EQ(name.toUtf8().size(), 240);
    const QString folder = runDirectory.filePath("long");
    ASSERT_TRUE(QDir().mkpath(folder));
    dialogs.fileToSave = folder + QLatin1Char('/') + name;
    ASSERT_TRUE(ClickAndWait("按钮4"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, Utf8("导出成功!"));
    const auto sheets = ReadWorkbook(dialogs.fileToSave.toStdString());
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(Values(sheets.front()).size(), 4u);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also be
    // noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

// The export writes the rows as they were at the click: a clearing and new rows while a long export
// runs change nothing in the file, and the window's thread goes on meanwhile.
TEST_F(CommentExportTest, ClearingTheListWhileALongExportRunsKeepsEveryRowInTheFile)
{
    constexpr int kRows = 100'000;
    auto* list = window->CommentList();
    list->DeleteAllRows();
    std::vector<std::vector<std::string>> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i + 1);
        // The number is i + 1, just as the export numbers an unfiltered list, so whole rows can be
        // compared later. The emoji needs four bytes in UTF-8 and checks that such characters
        // survive.
        rows.push_back({n, "用户" + n, n, "IP属地：浙江", "MS4w" + n, "评论 " + n + " 😀", "2020-09-13 12:26:40", "7001"});
    }
    list->AppendRows(rows);

    // CSV: Python reads a hundred thousand rows back in a moment, openpyxl in minutes. The workbook
    // is written from the same snapshot.
    dialogs.fileToSave = runDirectory.filePath("long.csv");
    // Answers the question asked when the list is cleared.
    dialogs.answers = {korvex::platform::MessageAnswer::Ok};
    // A plain click, without waiting for the end, because the next steps must happen while the
    // export is still running.
    QTest::mouseClick(Find<QPushButton>("按钮4"), Qt::LeftButton);
    ASSERT_FALSE(Find<QPushButton>("按钮4")->isEnabled()) << "the export has not reported its end";
    QTest::mouseClick(Find<QPushButton>("按钮5"), Qt::LeftButton);
    ASSERT_EQ(list->RowCount(), 0);
    // This row arrives after the click and must not appear in the file; the row count below would
    // reveal it.
    list->InsertRow({"1", "后来的", "9", "", "", "不在文件里", "", "7002"});
    // The button is enabled again when the export has ended; reading the file earlier could find
    // it incomplete.
    ASSERT_TRUE(korvex::test::PumpUntil([&] { return Find<QPushButton>("按钮4")->isEnabled(); }));

    // The clearing's question comes first, then the export's success.
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].text, Utf8("导出成功!"));
    const auto read = ReadCsv(dialogs.fileToSave.toStdString());
    ASSERT_TRUE(read.has_value());
    const Rows& values = read->rows;
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kRows) + 1);
    // Samples both ends and the middle, as the count has already ruled out missing rows. The
    // header shifts the file by one: rows[50000], numbered "50001", is found at values[50001].
    for (const int i : {0, 1, kRows / 2, kRows - 1}) {
        std::vector<std::string> expected = rows[static_cast<std::size_t>(i)];
        EXPECT_EQ(values[static_cast<std::size_t>(i) + 1], expected) << i;
    }
}
