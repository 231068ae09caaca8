/*
 * Writes comment rows to a CSV file in a temporary folder and reads that file back, so numbering,
 * quoting and padding are judged by what a reader gets. The shared helper runs the writer in the
 * order it needs, opening the path, adding the rows and closing, and passes on a failure of the
 * first or last step. One test skips the file and compares the exact bytes of single fields, and
 * the last one looks at the folder to see what an unfinished export leaves behind.
 */
#include "app/workbook/CommentCsv.h"
#include "tests/app/workbook/WorkbookReader.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace korvex::app {
namespace {

namespace fs = std::filesystem;
using Row = std::vector<std::string>;

// The seven columns files read by position expect, then the comment's video.
const Row kHeader = {"序号", "用户", "uid", "地区", "sec_uid", "评论内容", "发布时间", "视频ID"};

bool Export(const std::vector<Row>& list, const fs::path& path)
{
    CommentCsv csv;
    if (!csv.Open(path.string()))
        return false;
    for (const Row& row : list)
        csv.AddRow(row);
    return csv.Close();
}

TEST(CommentCsv, PythonsCsvModuleReadsBackEveryTextExactly)
{
    test::TempFolder folder;
    const std::string twentyDigits = "98765432109876543210";
    // The first cell is replaced by the row's place in the file, so 9, 8, 7 come back as 1, 2, 3.
    // Short rows are filled up to the eight columns of the header: the two-cell row gains six
    // empty cells.
    const std::vector<Row> list = {
        {"9", "张三😀", twentyDigits, "IP属地：浙江", "MS4wLjABAAAAa", "第一行\r\n第二行\n\"引号\", 逗号", "2024-03-09 16:00:02",
         "0070"},
        {"8", "", "00123", "", "", "", ""},
        {"7", "短行"},
    };
    const fs::path path = folder.Path() / "comments.csv";
    ASSERT_TRUE(Export(list, path));
    const std::optional<testing::ReadCsvFile> read = testing::ReadCsv(path.string());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->byteOrderMark);
    ASSERT_EQ(read->rows.size(), 4u);
    EXPECT_EQ(read->rows[0], kHeader);
    EXPECT_EQ(read->rows[1], (Row{"1", "张三😀", twentyDigits, "IP属地：浙江", "MS4wLjABAAAAa",
                                  "第一行\r\n第二行\n\"引号\", 逗号", "2024-03-09 16:00:02", "0070"}));
    EXPECT_EQ(read->rows[2], (Row{"2", "", "00123", "", "", "", "", ""}));
    EXPECT_EQ(read->rows[3], (Row{"3", "短行", "", "", "", "", "", ""}));
}

// Texts from the internet must not run as formulas when the file is opened in a spreadsheet
// program; bytes that no reader could take become U+FFFD.
TEST(CommentCsv, FieldsAreMadeSafeForSpreadsheetsAndReaders)
{
    // Only a leading sign or tab gets the apostrophe, so "a=b" stays as it is. The NUL case passes
    // its length 3, because a plain literal would end at the NUL.
    const struct {
        std::string text;
        std::string field;
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1", "\"'+1\""},
        {"-_-", "\"'-_-\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tx", "\"'\tx\""},
        {"a=b", "\"a=b\""},
        {std::string("a\0b", 3), "\"a\xEF\xBF\xBD" "b\""},
        {"坏\xFF", "\"坏\xEF\xBF\xBD\""},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

TEST(CommentCsv, AFailedExportLeavesTheChosenPathAlone)
{
    test::TempFolder folder;
    const fs::path path = folder.Write("old.csv", "old");
    {
        CommentCsv abandoned;
        ASSERT_TRUE(abandoned.Open(path.string()));
        abandoned.AddRow({"1", "x"});
    }
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "old");
    // The abandoned writer was destroyed without Close, and old.csv must be the one entry left.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
    EXPECT_FALSE(Export({}, folder.Path() / "missing" / "x.csv"));
}

}  // namespace
}  // namespace korvex::app
