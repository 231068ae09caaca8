#pragma once

#include "app/ReportRows.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

namespace korvex::app {

class ExportFilter;

// How an export of a snapshot ended.
enum class SnapshotExportEnd { Written, OpenFailed, WriteFailed, Stopped };

// Writes the rows of `rows` that pass `filter` into a new file at `path` (a workbook, or CSV for a
// ".csv" name), for a worker: nothing here touches the list the snapshot was taken of. `progress`
// hears of the rows written so far at most every `progressIntervalMs` while rows are written.
// A stop of the calling worker ends it at the next row, the file dropped. The file appears at
// `path` only when Written is returned. A workbook also gets the summary sheet of the rows written,
// in which the rows keyed in `failedRegionRows` count as failed lookups.
SnapshotExportEnd ExportSnapshot(const ReportSnapshot& rows, const ExportFilter& filter, const std::string& path,
                                 const std::function<void(int rowsWritten)>& progress, int progressIntervalMs = 50,
                                 const std::unordered_set<std::uint64_t>& failedRegionRows = {});

}  // namespace korvex::app
