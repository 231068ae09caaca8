#pragma once

#include <memory>
#include <string>
#include <vector>

namespace korvex::stats {
class CommentTally;
}

namespace korvex::app {

// A file the export writes comment-list rows into, one row at a time, so that the caller can show
// progress between rows. The first row is the header; every row after it holds the running count of
// rows written (1, 2, ...), the list row's columns 1 to 6 and, last, the id of the comment's video
// (a column added after the seven that files read by position expect). The file appears at the chosen path
// only when Close succeeds; a failed or abandoned export leaves the chosen path untouched.
class CommentRowWriter {
public:
    virtual ~CommentRowWriter() = default;

    // Starts the file for `path` and writes the header row; false when the folder cannot be written.
    virtual bool Open(const std::string& path) = 0;
    // Writes the next row (its column 0 is replaced by the running count; missing cells are empty).
    // False once anything has failed.
    virtual bool AddRow(const std::vector<std::string>& listRow) = 0;
    // After the last row: the figures of the rows written, for a file that keeps them beside the
    // rows (a workbook's summary sheet). Files without a place for them ignore it. False once
    // anything has failed.
    virtual bool AddSummary(const stats::CommentTally&) { return true; }
    // Finishes the file and puts it at the chosen path; false when it could not be written.
    virtual bool Close() = 0;
    // Drops an unfinished file without writing anything.
    virtual void Discard() = 0;
    virtual int RowsWritten() const = 0;
};

// The writer for a file at `path`: CSV when its name ends in ".csv" (in any case), a workbook
// otherwise.
std::unique_ptr<CommentRowWriter> WriterForPath(const std::string& path);

}  // namespace korvex::app
