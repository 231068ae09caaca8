/*
 * Writes the export as CSV into a temporary file that is moved to the chosen path by Close. Open
 * creates that file and writes the mark and header, AddRow numbers and appends rows, and both pass
 * through WriteRecord and CsvField. A write error sets a flag that makes later rows fail and Close
 * drop the file.
 */
#include "app/workbook/CommentCsv.h"

#include "app/workbook/CommentWorkbook.h"
#include "app/workbook/ExportFilter.h"
#include "platform/core/Utf8Text.h"

namespace korvex::app {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool StartsFormula(std::string_view text)
{
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace

// The formula check runs on the repaired text, so =1+1 comes out as "'=1+1" with the quotes
// included. An ordinary value such as -5 gets the apostrophe too.
std::string CsvField(const std::string& text)
{
    const std::string valid = platform::ValidUtf8(text);
    std::string field = "\"";
    field.reserve(valid.size() + 4);
    if (StartsFormula(valid))
        field += '\'';
    for (const char c : valid) {
        if (c == '"')
            field += "\"\"";
        else if (c == '\0')
            field += kReplacement;
        else
            field += c;
    }
    field += '"';
    return field;
}

CommentCsv::~CommentCsv()
{
    Discard();
}

bool CommentCsv::Open(const std::string& path)
{
    Discard();
    if (!pending_.Create(path))
        return false;
    // Binary mode keeps the CR LF endings and the line breaks inside comments from being
    // translated on Windows.
    file_ = std::fopen(pending_.TemporaryPath().c_str(), "wb");
    if (file_ == nullptr) {
        Discard();
        return false;
    }
    rowsWritten_ = 0;
    failed_ = std::fputs("\xEF\xBB\xBF", file_) < 0;
    if (failed_ || !WriteRecord(CommentWorkbookHeader())) {
        Discard();
        return false;
    }
    return true;
}

bool CommentCsv::AddRow(const std::vector<std::string>& listRow)
{
    if (file_ == nullptr || failed_)
        return false;
    std::vector<std::string> fields;
    fields.reserve(kCommentCellCount);
    // Column 0 of the list row is dropped for the running count, which moves on only after the
    // record is written.
    fields.push_back(std::to_string(rowsWritten_ + 1));
    for (std::size_t column = 1; column < kCommentCellCount; ++column)
        fields.push_back(column < listRow.size() ? listRow[column] : std::string());
    if (!WriteRecord(fields))
        return false;
    ++rowsWritten_;
    return true;
}

bool CommentCsv::WriteRecord(const std::vector<std::string>& fields)
{
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            record += ',';
        record += CsvField(fields[i]);
    }
    record += "\r\n";
    if (std::fwrite(record.data(), 1, record.size(), file_) != record.size())
        failed_ = true;
    return !failed_;
}

bool CommentCsv::Close()
{
    if (file_ == nullptr)
        return false;
    // Buffered data may reach the disk only at fclose, so its result counts as a write result.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed || failed_) {
        pending_.Discard();
        return false;
    }
    return pending_.Commit();
}

void CommentCsv::Discard()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    pending_.Discard();
}

}  // namespace korvex::app
