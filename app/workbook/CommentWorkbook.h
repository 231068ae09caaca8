#pragma once

#include "app/workbook/CommentRowWriter.h"
#include "app/workbook/PendingFile.h"

#include <string>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace korvex::app {

// The header row of the exported sheet.
const std::vector<std::string>& CommentWorkbookHeader();

// The export as an .xlsx workbook (CommentRowWriter says how rows arrive and when the file appears):
// sheet 1 gets the header row, then one row per AddRow; AddSummary adds the sheet of their figures. Every cell is text-formatted ("@"), so long
// digit strings keep every digit.
class CommentWorkbook : public CommentRowWriter {
public:
    CommentWorkbook() = default;
    ~CommentWorkbook() override;
    CommentWorkbook(const CommentWorkbook&) = delete;
    CommentWorkbook& operator=(const CommentWorkbook&) = delete;

    bool Open(const std::string& path) override;
    bool AddRow(const std::vector<std::string>& listRow) override;
    // A second sheet, "统计" (SummarySheet.h), after the rows' sheet.
    bool AddSummary(const stats::CommentTally& tally) override;
    bool Close() override;
    void Discard() override;
    int RowsWritten() const override { return rowsWritten_; }

private:
    bool WriteCell(unsigned row, std::size_t column, const std::string& text);

    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* textFormat_ = nullptr;
    PendingFile pending_;
    int rowsWritten_ = 0;
    bool failed_ = false;
};

}  // namespace korvex::app
