#pragma once

#include "app/workbook/CommentRowWriter.h"

#include <string>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace korvex::app {

// The header row of the exported sheet.
const std::vector<std::string>& CommentWorkbookHeader();

// Writes the export workbook one comment-list row at a time, so the caller can show progress and
// keep its window responsive between rows. Sheet 1 gets the header row, then one row per AddRow:
// column A the running count of rows written (1, 2, ...), columns B to G the list row's columns 1
// to 6. Every cell is text-formatted ("@"), so long digit strings keep every digit.
//
// The workbook is written to a temporary file beside the chosen one and renamed onto it only when
// Close succeeds; a failed or abandoned export leaves no file behind and the chosen path untouched.
class CommentWorkbook : public CommentRowWriter {
public:
    CommentWorkbook() = default;
    ~CommentWorkbook() override;
    CommentWorkbook(const CommentWorkbook&) = delete;
    CommentWorkbook& operator=(const CommentWorkbook&) = delete;

    // Starts a workbook for `path` and writes the header row; false when the folder cannot be
    // written (then nothing is left behind).
    bool Open(const std::string& path) override;

    // Writes the next row from a comment-list row (its column 0 is replaced by the running
    // count; missing cells are written empty). False once anything has failed.
    bool AddRow(const std::vector<std::string>& listRow) override;

    // Finishes the workbook and puts it at the chosen path; false when it could not be written.
    bool Close() override;

    // Drops an unfinished workbook without writing anything.
    void Discard() override;

    int RowsWritten() const override { return rowsWritten_; }

private:
    bool WriteCell(unsigned row, std::size_t column, const std::string& text);

    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* textFormat_ = nullptr;
    std::string path_;
    std::string temporaryPath_;
    int rowsWritten_ = 0;
    bool failed_ = false;
};

}  // namespace korvex::app
