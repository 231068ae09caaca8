#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::app {

// One row of a report list: one block of UTF-8, per cell a length (LEB128), then the cells' bytes
// one after another, so that a million rows take no object per cell.
struct ReportRow {
    std::uint64_t key;
    std::string cells;
};

std::string EncodeCells(const std::vector<std::string_view>& cells);
// The `cellCount` cells of an encoded row, as views into it; `cells` is reused.
void DecodeCells(const std::string& encoded, std::size_t cellCount, std::vector<std::string_view>& cells);

// Rows kept in blocks. A block handed to a snapshot is frozen: it never changes again, and a change
// to one of its rows goes to a copy of the block (usually the last one, where rows are appended).
struct ReportRowBlock {
    std::vector<ReportRow> rows;
    bool frozen = false;  // touched on the list's thread only
};

// A list's rows as they were when it was taken: nothing done to the list afterwards, a clearing
// included, changes them. It costs a pointer per block, and may be read on another thread.
class ReportSnapshot {
public:
    int RowCount() const { return rowCount_; }
    // The row's cells, hidden ones included, as views that live as long as the snapshot.
    void Cells(int row, std::vector<std::string_view>& cells) const;
    std::uint64_t Key(int row) const;

private:
    friend class ReportRows;
    std::vector<std::shared_ptr<const ReportRowBlock>> blocks_;
    int rowCount_ = 0;
    std::size_t cellCount_ = 0;
};

// The rows of a report list, appended or all removed; keys ascend with the rows. One thread only.
class ReportRows {
public:
    static constexpr std::size_t kBlockRows = 4096;

    int Count() const { return count_; }
    const ReportRow& At(int row) const;
    // The row to change in place; a frozen block is copied first.
    ReportRow& Writable(int row);
    void Append(ReportRow row);
    // The row a key names; -1 when none does.
    int Find(std::uint64_t key) const;
    void Clear();
    ReportSnapshot Snapshot(std::size_t cellCount);

private:
    std::vector<std::shared_ptr<ReportRowBlock>> blocks_;
    int count_ = 0;
};

}  // namespace korvex::app
