/*
 * Carries a snapshot's rows one by one through the filter into a writer chosen by the path, and
 * tallies the rows that were written for the summary. The order of the writer's calls matters:
 * Open, AddRow for the rows, AddSummary, then Close, while a stop calls Discard instead of the
 * last two.
 */
#include "app/SnapshotExport.h"

#include "app/stats/CommentTally.h"
#include "app/workbook/CommentRowWriter.h"
#include "app/workbook/ExportFilter.h"
#include "platform/core/Log.h"
#include "platform/core/Worker.h"

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

namespace korvex::app {

SnapshotExportEnd ExportSnapshot(const ReportSnapshot& rows, const ExportFilter& filter, const std::string& path,
                                 const std::function<void(int)>& progress, int progressIntervalMs,
                                 const std::unordered_set<std::uint64_t>& failedRegionRows)
{
    using Clock = std::chrono::steady_clock;
    const std::unique_ptr<CommentRowWriter> writer = WriterForPath(path);
    if (!writer->Open(path)) {
        platform::LogError("export", "the file could not be started: " + path);
        return SnapshotExportEnd::OpenFailed;
    }
    // One row's cells, kept from row to row so that their buffers are made once.
    std::vector<std::string_view> views;
    std::vector<std::string> cells(kCommentCellCount);
    // The figures of the rows written, for the workbook's summary sheet.
    stats::CommentTally tally;
    auto shown = Clock::now();
    for (int row = 0; row < rows.RowCount(); ++row) {
        if (platform::StopRequested()) {
            writer->Discard();
            platform::LogInfo("export", "stopped after " + std::to_string(writer->RowsWritten()) + " rows: " + path);
            return SnapshotExportEnd::Stopped;
        }
        rows.Cells(row, views);
        // Missing trailing cells become empty strings and surplus ones are ignored, so the filter,
        // the writer and the tally can index a full set of cells. The assignment also wipes what
        // the previous row left.
        for (std::size_t column = 0; column < cells.size(); ++column)
            cells[column].assign(column < views.size() ? views[column] : std::string_view());
        if (!filter.Passes(cells))
            continue;
        if (!writer->AddRow(cells))
            break;
        const std::string& region = cells[kCommentRegionColumn];
        // Tallied after AddRow, so a refused row is not counted. A key in failedRegionRows counts
        // as failed only while the region is empty; once a region is filled in, the key has no
        // effect.
        tally.Add(region, cells[kCommentTimeColumn], region.empty() && failedRegionRows.contains(rows.Key(row)));
        if (progress && Clock::now() - shown >= std::chrono::milliseconds(progressIntervalMs)) {
            progress(writer->RowsWritten());
            shown = Clock::now();
        }
    }
    // The sheet of rows is complete here; the summary follows it, and Close finishes the file and
    // puts it in place.
    const int written = writer->RowsWritten();
    if (!writer->AddSummary(tally) || !writer->Close()) {
        platform::LogError("export", "the file could not be written: " + path);
        return SnapshotExportEnd::WriteFailed;
    }
    // This report ignores the interval, so the final count is heard even when the export took less
    // than one interval.
    if (progress)
        progress(written);
    platform::LogInfo("export", std::to_string(written) + " of " + std::to_string(rows.RowCount()) +
                                    " rows written to " + path);
    return SnapshotExportEnd::Written;
}

}  // namespace korvex::app
