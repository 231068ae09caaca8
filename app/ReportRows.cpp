/*
 * Stores rows as encoded strings in blocks of 4096, so that a row's block and place follow from
 * its number by division. A snapshot shares the blocks and freezes them; a later write swaps a
 * copy into the list while the snapshot keeps the old block alive. The division and the key search
 * both rely on no block being empty and on all but the last being full.
 */
#include "app/ReportRows.h"

#include <algorithm>

namespace korvex::app {

// Lengths are written seven bits at a time, lowest first, with the high bit set while more follow:
// 300 becomes 0xAC 0x02. An empty cell still writes one zero byte, because the loop body runs
// before its test.
std::string EncodeCells(const std::vector<std::string_view>& cells)
{
    std::string encoded;
    std::size_t total = 0;
    for (const std::string_view cell : cells)
        total += cell.size() + 1;
    // Room for three length bytes per cell, enough for texts up to 2,097,151 bytes; with longer
    // ones the string may have to grow.
    encoded.reserve(total + cells.size() * 2);
    for (const std::string_view cell : cells) {
        std::size_t length = cell.size();
        do {
            const auto low = static_cast<unsigned char>(length & 0x7F);
            length >>= 7;
            encoded += static_cast<char>(length ? (low | 0x80) : low);
        } while (length);
    }
    for (const std::string_view cell : cells)
        encoded += cell;
    return encoded;
}

// The block does not store how many cells it has, so cellCount must be the number it was encoded
// with.
void DecodeCells(const std::string& encoded, std::size_t cellCount, std::vector<std::string_view>& cells)
{
    cells.resize(cellCount);
    std::size_t at = 0;
    // The lengths first, each kept as its view's size until the texts' start is known.
    for (std::string_view& cell : cells) {
        std::size_t length = 0;
        unsigned shift = 0;
        for (;;) {
            const auto byte = static_cast<unsigned char>(encoded[at++]);
            // For 0xAC 0x02 this gives 44, then adds 2 shifted by 7, which is 256: together 300.
            length |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                break;
            shift += 7;
        }
        cell = std::string_view(encoded.data(), length);
    }
    // Here `at` stands just behind the last length, where the first text begins.
    for (std::string_view& cell : cells) {
        const std::size_t length = cell.size();
        cell = std::string_view(encoded.data() + at, length);
        at += length;
    }
}

void ReportSnapshot::Cells(int row, std::vector<std::string_view>& cells) const
{
    // The row must lie in 0 to RowCount() - 1. Row 5000 is in block 1 at place 904.
    const auto index = static_cast<std::size_t>(row);
    DecodeCells(blocks_[index / ReportRows::kBlockRows]->rows[index % ReportRows::kBlockRows].cells, cellCount_, cells);
}

std::uint64_t ReportSnapshot::Key(int row) const
{
    const auto index = static_cast<std::size_t>(row);
    return blocks_[index / ReportRows::kBlockRows]->rows[index % ReportRows::kBlockRows].key;
}

const ReportRow& ReportRows::At(int row) const
{
    const auto index = static_cast<std::size_t>(row);
    return blocks_[index / kBlockRows]->rows[index % kBlockRows];
}

ReportRow& ReportRows::Writable(int row)
{
    const auto index = static_cast<std::size_t>(row);
    std::shared_ptr<ReportRowBlock>& block = blocks_[index / kBlockRows];
    // The copy starts unfrozen, so further changes to this block go straight in until the next
    // snapshot. Its space is reserved before the rows are copied, so that later appends need not
    // move them.
    if (block->frozen) {
        auto copy = std::make_shared<ReportRowBlock>();
        copy->rows.reserve(kBlockRows);
        copy->rows = block->rows;
        block = std::move(copy);
    }
    return block->rows[index % kBlockRows];
}

void ReportRows::Append(ReportRow row)
{
    if (blocks_.empty() || blocks_.back()->rows.size() == kBlockRows) {
        blocks_.push_back(std::make_shared<ReportRowBlock>());
        blocks_.back()->rows.reserve(kBlockRows);
    } else if (blocks_.back()->frozen) {
        // Called for its side effect: it replaces the frozen last block with a copy that may grow.
        // A full block was handled above and needs no copy.
        Writable(count_ - 1);
    }
    blocks_.back()->rows.push_back(std::move(row));
    ++count_;
}

// With keys running from 1 without gaps, blocks begin at 1, 4097 and 8193. For key 5000 the search
// stops at the third block and steps back to the second, where the key is at place 903, giving row
// 4999. An empty list, or a key below the first, ends at begin and gives -1.
int ReportRows::Find(std::uint64_t key) const
{
    // The block whose first key is the last one not above `key`, then the row within it.
    const auto block = std::upper_bound(blocks_.begin(), blocks_.end(), key,
                                        [](std::uint64_t wanted, const std::shared_ptr<ReportRowBlock>& b) {
                                            return wanted < b->rows.front().key;
                                        });
    if (block == blocks_.begin())
        return -1;
    const std::vector<ReportRow>& rows = (*std::prev(block))->rows;
    const auto found = std::lower_bound(rows.begin(), rows.end(), key,
                                        [](const ReportRow& row, std::uint64_t wanted) { return row.key < wanted; });
    if (found == rows.end() || found->key != key)
        return -1;
    return static_cast<int>(static_cast<std::size_t>(std::prev(block) - blocks_.begin()) * kBlockRows +
                            static_cast<std::size_t>(found - rows.begin()));
}

void ReportRows::Clear()
{
    // Snapshots hold their own pointers, so the blocks they share outlive this.
    blocks_.clear();
    blocks_.shrink_to_fit();
    count_ = 0;
}

ReportSnapshot ReportRows::Snapshot(std::size_t cellCount)
{
    ReportSnapshot snapshot;
    snapshot.blocks_.reserve(blocks_.size());
    for (const std::shared_ptr<ReportRowBlock>& block : blocks_) {
        // The part-filled last block is frozen as well: an append into it would otherwise change a
        // vector that another thread may be reading.
        block->frozen = true;
        snapshot.blocks_.push_back(block);
    }
    snapshot.rowCount_ = count_;
    snapshot.cellCount_ = cellCount;
    return snapshot;
}

}  // namespace korvex::app
