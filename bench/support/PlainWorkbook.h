#pragma once

#include "app/workbook/CommentWorkbook.h"

#include <xlsxwriter.h>

#include <cstddef>
#include <string>

namespace korvex::bench {

// The same cells as the export writes (header, then rows of texts in the text format), written by
// libxlsxwriter alone: the floor the export is compared against. `rowAt(i)` gives row i.
template <typename RowAt>
bool WriteWithLibxlsxwriter(const std::string& path, int rows, RowAt rowAt, bool constantMemory)
{
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (workbook == nullptr)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* text = workbook_add_format(workbook);
    format_set_num_format(text, "@");
    const auto& header = app::CommentWorkbookHeader();
    for (std::size_t c = 0; c < header.size(); ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), header[c].c_str(), text);
    for (int i = 0; i < rows; ++i) {
        const auto& row = rowAt(i);
        for (std::size_t c = 0; c < row.size(); ++c)
            worksheet_write_string(sheet, static_cast<lxw_row_t>(i + 1), static_cast<lxw_col_t>(c), row[c].c_str(),
                                   text);
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

}  // namespace korvex::bench
