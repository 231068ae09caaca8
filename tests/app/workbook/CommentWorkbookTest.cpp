/*
 * Sends comment rows through the export filter and the workbook writer, then reads the .xlsx file
 * back and compares its cells with the expected table. The fixture gives every test its own
 * temporary folder, so a test can list that folder and prove that a failed, discarded or abandoned
 * export left no file there. A workbook is opened, filled and closed in that order, and the file
 * counts as delivered only when Close returns true. The final test needs no folder: it checks
 * directly how a text is repaired and cut to fit a cell.
 */
#include "app/workbook/CellText.h"
#include "app/workbook/CommentWorkbook.h"
#include "app/workbook/ExportFilter.h"
#include "tests/app/workbook/WorkbookReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex::app {
namespace {

namespace fs = std::filesystem;
using testing::ReadWorkbook;
using testing::Values;
using Row = std::vector<std::string>;
using Table = std::vector<Row>;

// The seven columns files read by position expect, then the comment's video.
const Row kHeader = {"序号", "用户", "uid", "地区", "sec_uid", "评论内容", "发布时间", "视频ID"};

// 序号, 用户, UID, 地区, sec_uid, 内容, 时间 as the comment list holds them, and the video's id.
const Table kList = {
    {"1", "张三", "111", "IP属地：浙江", "MS4wLjABAAAAa", "今天去杭州西湖玩😀", "2024-03-09 16:00:02", "7001"},
    {"2", "李四", "222", "IP属地：北京", "MS4wLjABAAAAb", "浙江杭州很好", "2024-03-09 16:10:32", "7001"},
    {"3", "\"引号\"", "333", "", "MS4wLjABAAAAc", "", "2024-03-09 16:20:56", "7002"},
    {"4", "赵六", "444", "IP属地：浙江", "MS4wLjABAAAAd", "西湖边的杭州人", "2024-03-09 16:36:27",
     "7234567890123456789"},
};

// A workbook with no sheets gives an empty table, so a caller's comparison fails instead of
// indexing a sheet that does not exist.
Table FirstSheetValues(const fs::path& path)
{
    const auto sheets = ReadWorkbook(path.string());
    return sheets.empty() ? Table{} : Values(sheets[0]);
}

class CommentWorkbookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X's in place, so it needs a writable string, which afterwards
        // holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "korvex-workbook-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        // The overloads taking an error code do not throw for file system errors, so trouble in
        // the cleanup cannot hide the result of the test.
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, ignored);
        fs::remove_all(folder, ignored);
    }

    // Exports `list` through the filter and the writer as the export handler does.
    bool Export(const Table& list, const std::string& keywords, bool byText, bool byRegion, const fs::path& path)
    {
        const ExportFilter filter(keywords, byText, byRegion);
        CommentWorkbook workbook;
        if (!workbook.Open(path.string()))
            return false;
        // A row the filter rejects is skipped and the export goes on. A row the writer refuses
        // ends the export before Close, so the workbook is abandoned when it goes out of scope.
        for (const auto& row : list) {
            if (filter.Passes(row) && !workbook.AddRow(row))
                return false;
        }
        return workbook.Close();
    }

    std::set<std::string> Entries(const fs::path& where) const
    {
        // Directory iteration has no fixed order; the set makes the names comparable.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(where))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Header plus the list rows at `indexes`, numbered 1, 2, ... in column A.
    static Table Expected(const std::vector<int>& indexes)
    {
        Table table = {kHeader};
        for (std::size_t k = 0; k < indexes.size(); ++k) {
            // Indexes count from 0 into kList while column A counts written rows from 1.
            // Expected({0, 3}) therefore holds the rows of 张三 and 赵六 numbered 1 and 2, and the 4
            // that 赵六 has in the list is gone.
            Row row = kList[static_cast<std::size_t>(indexes[k])];
            row[0] = std::to_string(k + 1);
            table.push_back(row);
        }
        return table;
    }

    fs::path folder;
};

TEST_F(CommentWorkbookTest, WritesTheHeaderAndTheRowsThatPassTheFilter)
{
    // A row must contain every keyword line: 李四's text has 杭州 but not 西湖, so the two keywords keep
    // rows 0 and 3. With both boxes ticked only the text counts, so 浙江 finds row 1 and not the two
    // rows whose region is 浙江.
    const struct {
        const char* name;
        const char* keywords;
        bool byText;
        bool byRegion;
        std::vector<int> rows;
    } cases[] = {
        {"no filter", "杭州", false, false, {0, 1, 2, 3}},
        {"text, two keywords", "杭州\r\n西湖", true, false, {0, 3}},
        {"region", "浙江", false, true, {0, 3}},
        {"both boxes test the text", "浙江", true, true, {1}},
        {"empty keyword box", "", true, false, {0, 1, 2, 3}},
        {"blank keyword line", "杭州\r\n\r\n", true, false, {0, 1, 3}},
        {"nothing passes", "火星", true, false, {}},
    };
    for (const auto& c : cases) {
        // The case name doubles as the file name, which keeps the cases apart in the one folder.
        const fs::path path = folder / (std::string(c.name) + ".xlsx");
        ASSERT_TRUE(Export(kList, c.keywords, c.byText, c.byRegion, path)) << c.name;
        const auto sheets = ReadWorkbook(path.string());
        ASSERT_EQ(sheets.size(), 1u) << c.name;
        EXPECT_EQ(Values(sheets[0]), Expected(c.rows)) << c.name;
        for (const auto& row : sheets[0].rows) {
            ASSERT_EQ(row.size(), kHeader.size());
            for (const auto& cell : row) {
                // "@" is the spreadsheet format for text and is required on empty cells too. The
                // type "s", a shared string, is checked only where the cell has a value.
                EXPECT_EQ(cell.format, "@") << c.name;
                if (cell.value) {
                    EXPECT_EQ(cell.type, "s") << c.name;
                }
            }
        }
    }
}

TEST_F(CommentWorkbookTest, EmptyListGivesOnlyTheHeaderRow)
{
    const fs::path path = folder / "empty.xlsx";
    ASSERT_TRUE(Export({}, "", false, false, path));
    const auto sheets = ReadWorkbook(path.string());
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "Sheet1");
    EXPECT_EQ(Values(sheets[0]), Table{kHeader});
    // Listing the folder shows that Close leaves the finished workbook and no working file beside
    // it.
    EXPECT_EQ(Entries(folder), std::set<std::string>{"empty.xlsx"});
}

TEST_F(CommentWorkbookTest, CellsKeepTheirTextExactly)
{
    // As a number this would lose its leading zeros and the digits beyond a double's precision, so
    // it must come back as text.
    const std::string longDigits = "00123456789012345678901234567890";
    // Each x is one byte and one UTF-16 unit, so the ten past the limit must be cut and exactly
    // kMaxCellTextUnits remain.
    const std::string tooLong(kMaxCellTextUnits + 10, 'x');
    const Table list = {
        {"99", "用户😀", longDigits, "IP属地：浙江", "98765432109876543210", "第一行\n第二行 \"引号\" 'x' \\ <b>&amp;</b>",
         "1710000000", "00720"},
        {"7", "坏\xFF字节", "1", "", "", tooLong, ""},
        {"8", "短行"},
    };
    const fs::path path = folder / "texts.xlsx";
    ASSERT_TRUE(Export(list, "", false, false, path));
    const auto sheets = ReadWorkbook(path.string());
    ASSERT_EQ(sheets.size(), 1u);
    const auto values = Values(sheets[0]);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[1], (Row{"1", "用户😀", longDigits, "IP属地：浙江", "98765432109876543210",
                              "第一行\n第二行 \"引号\" 'x' \\ <b>&amp;</b>", "1710000000", "00720"}));
    EXPECT_EQ(sheets[0].rows[1][2].type, "s");
    EXPECT_EQ(values[2][1], "坏\xEF\xBF\xBD字节");
    EXPECT_EQ(values[2][5], std::string(kMaxCellTextUnits, 'x'));
    EXPECT_EQ(values[3], (Row{"3", "短行", "", "", "", "", "", ""}));
}

TEST_F(CommentWorkbookTest, ReplacesAnExistingFile)
{
    const fs::path path = folder / "out.xlsx";
    std::ofstream(path) << "old";
    ASSERT_TRUE(Export(kList, "", false, false, path));
    // Five rows are the header and the four of kList; none of the old content may count.
    EXPECT_EQ(FirstSheetValues(path).size(), 5u);
    EXPECT_EQ(Entries(folder), std::set<std::string>{"out.xlsx"});
}

TEST_F(CommentWorkbookTest, UnwritableFolderFailsAndLeavesNothing)
{
    std::ofstream(folder / "plain-file") << "x";
    // The three paths have a parent that does not exist, a parent that is a plain file, and no
    // file name at all. After the failed Open, AddRow and Close must also report failure, so a
    // caller that overlooks the first result still learns of it from the next.
    for (const fs::path& path : {folder / "missing" / "out.xlsx", folder / "plain-file" / "out.xlsx", folder / ""}) {
        CommentWorkbook workbook;
        EXPECT_FALSE(workbook.Open(path.string())) << path;
        EXPECT_FALSE(workbook.AddRow(kList[0]));
        EXPECT_FALSE(workbook.Close());
    }
    EXPECT_EQ(Entries(folder), std::set<std::string>{"plain-file"});
}

TEST_F(CommentWorkbookTest, ReadOnlyFolderFailsAndLeavesNothing)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    // Without the write bit no entry can be created in the folder. The read and execute bits stay
    // so that the test can still list it afterwards.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    CommentWorkbook workbook;
    EXPECT_FALSE(workbook.Open((locked / "out.xlsx").string()));
    EXPECT_TRUE(Entries(locked).empty());
}

TEST_F(CommentWorkbookTest, FailureAtCloseLeavesNoFileClaimingSuccess)
{
    // The chosen name is taken by a folder: the workbook is written but cannot be put there.
    const fs::path taken = folder / "taken.xlsx";
    fs::create_directory(taken);
    EXPECT_FALSE(Export(kList, "", false, false, taken));
    EXPECT_TRUE(fs::is_directory(taken));
    // Only the folder that held the name may remain, so the workbook that could not be put there
    // has to be removed as well.
    EXPECT_EQ(Entries(folder), std::set<std::string>{"taken.xlsx"});

    // The folder disappears while the rows are written.
    const fs::path doomed = folder / "doomed";
    fs::create_directory(doomed);
    CommentWorkbook workbook;
    ASSERT_TRUE(workbook.Open((doomed / "out.xlsx").string()));
    EXPECT_TRUE(workbook.AddRow(kList[0]));
    fs::remove_all(doomed);
    // On POSIX systems an open file still takes writes after its name is gone, so successful
    // writes prove nothing about delivery. Close has to notice that the file cannot be put in
    // place.
    EXPECT_FALSE(workbook.Close());
    EXPECT_FALSE(fs::exists(doomed));
}

TEST_F(CommentWorkbookTest, AbandonedWorkbookLeavesNothing)
{
    {
        CommentWorkbook workbook;
        ASSERT_TRUE(workbook.Open((folder / "abandoned.xlsx").string()));
        EXPECT_TRUE(workbook.AddRow(kList[0]));
        // The count is of comment rows; the header is not included.
        EXPECT_EQ(workbook.RowsWritten(), 1);
        // One entry exists while the workbook is open. Leaving the block without Close must remove
        // it, which the next check confirms.
        EXPECT_EQ(Entries(folder).size(), 1u);
    }
    EXPECT_TRUE(Entries(folder).empty());

    CommentWorkbook reused;
    ASSERT_TRUE(reused.Open((folder / "first.xlsx").string()));
    // Discard ends the current workbook, so the Close after it has nothing to deliver and returns
    // false. The same object can then be opened again, and its numbering starts over: kList[1] is
    // written as row 1. A second Close after a successful one returns false too.
    reused.Discard();
    EXPECT_FALSE(reused.Close());
    ASSERT_TRUE(reused.Open((folder / "second.xlsx").string()));
    EXPECT_TRUE(reused.AddRow(kList[1]));
    EXPECT_TRUE(reused.Close());
    EXPECT_FALSE(reused.Close());
    EXPECT_EQ(Entries(folder), std::set<std::string>{"second.xlsx"});
    EXPECT_EQ(FirstSheetValues(folder / "second.xlsx"), Expected({1}));
}

TEST(CellText, RepairsAndLimitsTexts)
{
    // Each byte that is not part of valid UTF-8 becomes its own U+FFFD: the cut-off two-byte start
    // gives two, the encoded surrogate ED A0 80 gives three. A NUL is valid UTF-8 but is replaced
    // as well.
    const struct {
        std::string text;
        std::string cell;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"中文😀", "中文😀"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE4\xB8", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CellText(c.text), c.cell) << c.text;
        // FitsCell must be true exactly when CellText would leave the text unchanged.
        EXPECT_EQ(FitsCell(c.text), c.text == c.cell) << c.text;
    }

    // An emoji takes two UTF-16 units and is never cut in half.
    std::string emojis;
    for (std::size_t i = 0; i < kMaxCellTextUnits; ++i)
        emojis += "😀";
    // Half as many emojis as units fit, at four UTF-8 bytes each. With a limit of 5 units that
    // would be 5 / 2 = 2 emojis, so 8 bytes, and the odd unit stays unused.
    EXPECT_EQ(CellText(emojis).size(), (kMaxCellTextUnits / 2) * 4);
    EXPECT_EQ(CellText(std::string(kMaxCellTextUnits, 'a')).size(), kMaxCellTextUnits);
}

}  // namespace
}  // namespace korvex::app
