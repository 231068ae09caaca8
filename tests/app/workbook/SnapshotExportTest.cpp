/*
 * Checks that a snapshot of the report list stays fixed while the list itself is edited, cleared
 * and refilled, and that an export writes exactly that snapshot. Rows are generated from their
 * index, so a test can work out what any row must hold instead of storing a copy. The list keeps
 * rows in blocks, so the row counts are chosen to reach past block borders. The export tests read
 * the finished file back, as CSV or as a workbook according to the path, and check how the export
 * says it ended.
 */
#include "app/ReportRows.h"
#include "app/SnapshotExport.h"
#include "app/workbook/ExportFilter.h"
#include "platform/core/Worker.h"
#include "tests/app/workbook/WorkbookReader.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

using korvex::app::ExportFilter;
using korvex::app::ExportSnapshot;
using korvex::app::ReportRows;
using korvex::app::ReportSnapshot;
using korvex::app::SnapshotExportEnd;

namespace {

// Decoding needs to be told how many cells a row has; this must match the number RowCells returns.
constexpr std::size_t kCells = 8;

// The content depends only on the arguments: index 0 gives number "1", user "用户1" and text "评论 1".
std::vector<std::string> RowCells(int i, const std::string& text = "评论")
{
    const std::string n = std::to_string(i + 1);
    return {n, "用户" + n, n, "IP属地：浙江", "MS4w" + n, text + " " + n, "2020-09-13 12:26:40", "7001"};
}

void Append(ReportRows& rows, int i, const std::string& text = "评论")
{
    const std::vector<std::string> cells = RowCells(i, text);
    // Keys follow the position: the row at index k gets key 1000 + k, and after Clear they start
    // at 1000 again.
    rows.Append({static_cast<std::uint64_t>(rows.Count() + 1000), korvex::app::EncodeCells({cells.begin(), cells.end()})});
}

// The row's cells as the list holds them now, after `column` is set to `text`.
void SetCell(ReportRows& rows, int row, std::size_t column, const std::string& text)
{
    std::vector<std::string_view> cells;
    korvex::app::DecodeCells(rows.At(row).cells, kCells, cells);
    cells[column] = text;
    // The new string is complete before the row is overwritten, because the decoded views may
    // still point into the old one.
    std::string encoded = korvex::app::EncodeCells(cells);
    rows.Writable(row).cells = std::move(encoded);
}

std::vector<std::string> Cells(const ReportSnapshot& snapshot, int row)
{
    std::vector<std::string_view> views;
    snapshot.Cells(row, views);
    // Copies the views into strings, so the result does not depend on the storage behind them.
    return {views.begin(), views.end()};
}

std::vector<std::string> Cells(const ReportRows& rows, int row)
{
    std::vector<std::string_view> views;
    korvex::app::DecodeCells(rows.At(row).cells, kCells, views);
    return {views.begin(), views.end()};
}

}  // namespace

// A snapshot keeps the rows as they were, in every block, whatever the list does next; the list
// goes on with its own changes.
TEST(ReportSnapshot, KeepsTheRowsAsTheyWereWhileTheListChanges)
{
    // Two full blocks and ten rows of a third, so the last block is only partly filled when the
    // snapshot is taken.
    const int rowCount = static_cast<int>(ReportRows::kBlockRows) * 2 + 10;
    const struct {
        const char* change;
        void (*apply)(ReportRows&);
    } changes[] = {
        {"a cell of the first block", [](ReportRows& rows) { SetCell(rows, 0, 5, "changed"); }},
        {"a cell of the last block", [](ReportRows& rows) { SetCell(rows, rows.Count() - 1, 3, "changed"); }},
        {"rows appended", [](ReportRows& rows) { Append(rows, rows.Count(), "later"); }},
        {"the list cleared", [](ReportRows& rows) { rows.Clear(); }},
        {"cleared and filled again", [](ReportRows& rows) {
             rows.Clear();
             Append(rows, 0, "new");
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        ReportRows rows;
        for (int i = 0; i < rowCount; ++i)
            Append(rows, i);
        const ReportSnapshot snapshot = rows.Snapshot(kCells);
        c.apply(rows);
        ASSERT_EQ(snapshot.RowCount(), rowCount);
        // One row from each of the three blocks: the very first, the first of the second block and
        // the last of all.
        for (const int i : {0, static_cast<int>(ReportRows::kBlockRows), rowCount - 1})
            EXPECT_EQ(Cells(snapshot, i), RowCells(i)) << i;
    }

    ReportRows rows;
    for (int i = 0; i < rowCount; ++i)
        Append(rows, i);
    // Two snapshots around one edit: the first must keep the old cell, while the second must show
    // the new cell and the added row. This also proves that the edit reached the list and was not
    // lost in a private copy.
    const ReportSnapshot first = rows.Snapshot(kCells);
    SetCell(rows, rowCount - 1, 5, "changed");
    Append(rows, rowCount);
    const ReportSnapshot second = rows.Snapshot(kCells);
    EXPECT_EQ(Cells(rows, rowCount - 1)[5], "changed");
    EXPECT_EQ(Cells(second, rowCount - 1)[5], "changed");
    EXPECT_EQ(Cells(first, rowCount - 1)[5], RowCells(rowCount - 1)[5]);
    EXPECT_EQ(second.RowCount(), rowCount + 1);
}

TEST(ReportRows, FindsEveryRowByItsKeyAcrossBlocks)
{
    ReportRows rows;
    EXPECT_EQ(rows.Find(1000), -1);
    const int rowCount = static_cast<int>(ReportRows::kBlockRows) + 3;
    for (int i = 0; i < rowCount; ++i)
        Append(rows, i);
    // The indexes include the last row of the first block and the first row of the second, where a
    // wrong step between blocks would show.
    for (const int i : {0, 1, static_cast<int>(ReportRows::kBlockRows) - 1, static_cast<int>(ReportRows::kBlockRows),
                        rowCount - 1})
        EXPECT_EQ(rows.Find(rows.At(i).key), i);
    // Stored keys run from 1000 to 1000 + rowCount - 1, so these two lie just outside either end.
    EXPECT_EQ(rows.Find(999), -1);
    EXPECT_EQ(rows.Find(1000 + static_cast<std::uint64_t>(rowCount)), -1);
}

// The export on a worker while the list's thread changes, clears and refills the list: the file
// holds the rows of the snapshot, every one.
TEST(SnapshotExport, WritesTheSnapshotWhileTheListChangesOnAnotherThread)
{
    korvex::test::TempFolder folder;
    const int rowCount = static_cast<int>(ReportRows::kBlockRows) * 3;
    ReportRows rows;
    for (int i = 0; i < rowCount; ++i)
        Append(rows, i);
    const ReportSnapshot snapshot = rows.Snapshot(kCells);
    const std::string path = (folder.Path() / "rows.csv").string();
    std::atomic<bool> done{false};
    std::atomic<int> progressCalls{0};
    // A plain variable is enough: the worker sets it and this thread reads it only after join,
    // which orders the two accesses.
    SnapshotExportEnd end = SnapshotExportEnd::Stopped;
    std::thread worker([&] {
        end = ExportSnapshot(snapshot, ExportFilter("", false, false), path, [&](int) { ++progressCalls; }, 0);
        done = true;
    });
    // Keeps changing the list until the worker is done. The worker reads the snapshot, and only
    // this thread touches `rows`.
    for (int round = 0; !done; ++round) {
        // The bounds are checked because the list shrinks: after Clear in round 49, round 50 sees
        // Count() - 1 = -1 and no valid index at all, then appends one row.
        for (const int i : {0, rowCount / 2, rows.Count() - 1})
            if (i >= 0 && i < rows.Count())
                SetCell(rows, i, 5, "changed " + std::to_string(round));
        Append(rows, rows.Count(), "later");
        if (round % 50 == 49)
            rows.Clear();
    }
    worker.join();
    ASSERT_EQ(end, SnapshotExportEnd::Written);
    EXPECT_GT(progressCalls.load(), 0);

    const auto read = korvex::app::testing::ReadCsv(path);
    ASSERT_TRUE(read.has_value());
    // The extra row is the header, which is why list row i is compared with file row i + 1.
    ASSERT_EQ(read->rows.size(), static_cast<std::size_t>(rowCount) + 1);
    for (int i = 0; i < rowCount; ++i)
        ASSERT_EQ(read->rows[static_cast<std::size_t>(i) + 1], RowCells(i)) << i;
}

TEST(SnapshotExport, TheFilterAppliesAndAStopOrAnUnwritableFolderLeavesNoFile)
{
    korvex::test::TempFolder folder;
    ReportRows rows;
    Append(rows, 0, "美食");
    Append(rows, 1, "风景");
    const ReportSnapshot snapshot = rows.Snapshot(kCells);

    const std::string filtered = (folder.Path() / "filtered.xlsx").string();
    // The progress argument is left empty here; the export has to work without one.
    ASSERT_EQ(ExportSnapshot(snapshot, ExportFilter("美食", true, false), filtered, {}), SnapshotExportEnd::Written);
    const auto sheets = korvex::app::testing::ReadWorkbook(filtered);
    ASSERT_EQ(sheets.size(), 2u);  // the rows, then their summary
    const auto values = korvex::app::testing::Values(sheets.front());
    // The header and the one row whose text contains 美食. RowCells adds the row number to the text,
    // hence "美食 1".
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1][5], "美食 1");

    std::stop_source stop;
    stop.request_stop();
    {
        // The stop is requested before the export begins and reaches it through this scoped
        // object, not through an argument. The object must be gone before the next export, which
        // would otherwise end as Stopped instead of OpenFailed.
        korvex::platform::ScopedStopToken stopped(stop.get_token());
        const std::string path = (folder.Path() / "stopped.xlsx").string();
        EXPECT_EQ(ExportSnapshot(snapshot, ExportFilter("", false, false), path, {}), SnapshotExportEnd::Stopped);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // Uses the workbook written above as if it were a folder, so nothing can be created under it.
    const std::string blocked = (folder.Path() / "filtered.xlsx" / "inside.xlsx").string();
    EXPECT_EQ(ExportSnapshot(snapshot, ExportFilter("", false, false), blocked, {}), SnapshotExportEnd::OpenFailed);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        left.push_back(entry.path().filename().string());
    // Of the three exports only the first may leave a file.
    EXPECT_EQ(left, std::vector<std::string>{"filtered.xlsx"}) << "no unfinished file stays behind";
}
