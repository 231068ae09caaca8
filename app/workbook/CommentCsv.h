#pragma once

#include "app/workbook/CommentRowWriter.h"
#include "app/workbook/PendingFile.h"

#include <cstdio>
#include <string>
#include <vector>

namespace korvex::app {

// The export as CSV (RFC 4180): UTF-8 with a byte-order mark, so that spreadsheet programs show
// Chinese; every field quoted, quotes doubled, line breaks inside a comment kept; records end with
// CR LF. The columns and header are those of the workbook.
//
// A field that a spreadsheet program would run as a formula (it starts with "=", "+", "-", "@", a
// tab or a CR) gets a leading "'": comment texts come from anyone on the internet. Invalid UTF-8
// and NUL bytes become U+FFFD.
class CommentCsv : public CommentRowWriter {
public:
    CommentCsv() = default;
    ~CommentCsv() override;
    CommentCsv(const CommentCsv&) = delete;
    CommentCsv& operator=(const CommentCsv&) = delete;

    bool Open(const std::string& path) override;
    bool AddRow(const std::vector<std::string>& listRow) override;
    bool Close() override;
    void Discard() override;
    int RowsWritten() const override { return rowsWritten_; }

private:
    bool WriteRecord(const std::vector<std::string>& fields);

    std::FILE* file_ = nullptr;
    PendingFile pending_;
    int rowsWritten_ = 0;
    bool failed_ = false;
};

// One field as the CSV holds it, quotes included.
std::string CsvField(const std::string& text);

}  // namespace korvex::app
