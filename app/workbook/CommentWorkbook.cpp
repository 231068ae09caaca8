/*
 * Writes the export as an xlsx workbook through libxlsxwriter, under a temporary path until Close
 * commits it. Open sets up the sheet, text format and header row, AddRow and AddSummary fill it,
 * and Close or Discard ends the library's workbook. A failed cell or summary sets a flag that
 * stops further writing and makes Close discard the file.
 */
#include "app/workbook/CommentWorkbook.h"

#include "app/workbook/CellText.h"
#include "app/workbook/ExportFilter.h"
#include "app/workbook/SummarySheet.h"

#include <xlsxwriter.h>

namespace korvex::app {

const std::vector<std::string>& CommentWorkbookHeader()
{
    static const std::vector<std::string> header = {"序号", "用户", "uid", "地区", "sec_uid", "评论内容", "发布时间", "视频ID"};
    return header;
}

CommentWorkbook::~CommentWorkbook()
{
    Discard();
}

bool CommentWorkbook::Open(const std::string& path)
{
    Discard();
    if (!pending_.Create(path))
        return false;
    rowsWritten_ = 0;
    failed_ = false;

    // Rows arrive in order, so the sheet can stream to disk instead of holding every cell.
    lxw_workbook_options options{};
    // In this mode a row can no longer be changed once a later one is begun, so cells must be
    // written in row order.
    options.constant_memory = LXW_TRUE;
    workbook_ = workbook_new_opt(pending_.TemporaryPath().c_str(), &options);
    if (workbook_ != nullptr) {
        sheet_ = workbook_add_worksheet(workbook_, nullptr);
        textFormat_ = workbook_add_format(workbook_);
    }
    if (sheet_ == nullptr || textFormat_ == nullptr) {
        Discard();
        return false;
    }
    // "@" is the spreadsheet's text format, which keeps a long uid from becoming a rounded number
    // if the cell is edited.
    format_set_num_format(textFormat_, "@");
    const auto& header = CommentWorkbookHeader();
    for (std::size_t column = 0; column < header.size(); ++column) {
        if (!WriteCell(0, column, header[column])) {
            Discard();
            return false;
        }
    }
    return true;
}

bool CommentWorkbook::AddRow(const std::vector<std::string>& listRow)
{
    if (workbook_ == nullptr || failed_)
        return false;
    // Sheet row 0 is the header, so the first comment goes to row 1 and also shows the count 1.
    const auto row = static_cast<unsigned>(rowsWritten_ + 1);
    if (!WriteCell(row, 0, std::to_string(rowsWritten_ + 1)))
        return false;
    static const std::string kNoCell;
    for (std::size_t column = 1; column < kCommentCellCount; ++column) {
        if (!WriteCell(row, column, column < listRow.size() ? listRow[column] : kNoCell))
            return false;
    }
    // Reached only when the whole row was written; a row that fails partway is not counted and the
    // file is given up.
    ++rowsWritten_;
    return true;
}

bool CommentWorkbook::AddSummary(const stats::CommentTally& tally)
{
    if (workbook_ == nullptr || failed_)
        return false;
    if (!WriteSummarySheet(workbook_, tally))
        failed_ = true;
    return !failed_;
}

bool CommentWorkbook::WriteCell(unsigned row, std::size_t column, const std::string& text)
{
    const auto write = [&](const char* cellText) {
        return worksheet_write_string(sheet_, row, static_cast<lxw_col_t>(column), cellText, textFormat_);
    };
    // The library takes a C string, which a NUL would end early, so text that does not fit goes
    // through CellText. That temporary lives until the write returns.
    const lxw_error result = FitsCell(text) ? write(text.c_str()) : write(CellText(text).c_str());
    if (result != LXW_NO_ERROR)
        failed_ = true;
    return !failed_;
}

bool CommentWorkbook::Close()
{
    if (workbook_ == nullptr)
        return false;
    // workbook_close frees the workbook whether or not it could write it.
    const lxw_error written = workbook_close(workbook_);
    // Cleared at once so that a later Discard, including the destructor's, does not free the
    // workbook again.
    workbook_ = nullptr;
    sheet_ = nullptr;
    textFormat_ = nullptr;
    if (written != LXW_NO_ERROR || failed_) {
        pending_.Discard();
        return false;
    }
    return pending_.Commit();
}

void CommentWorkbook::Discard()
{
    if (workbook_ != nullptr) {
        // Releases the memory without assembling the xlsx, unlike workbook_close.
        lxw_workbook_free(workbook_);
        workbook_ = nullptr;
        sheet_ = nullptr;
        textFormat_ = nullptr;
    }
    pending_.Discard();
}

}  // namespace korvex::app
