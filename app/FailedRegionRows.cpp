/*
 * Keeps rows in three maps that Add and Remove change together: the row by its key, the key by
 * video and comment, and the key's place in the order of adding. RowOf answers from the second
 * map, and All sorts a copy of the rows by the third.
 */
#include "app/FailedRegionRows.h"

#include <algorithm>
#include <utility>

namespace korvex::app {

std::string FailedRegionRows::Identity(const std::string& videoId, const std::string& commentKey)
{
    // The line break keeps pairs apart that would otherwise join alike: "1" with "23" and "12"
    // with "3" would both give "123".
    return videoId + '\n' + commentKey;
}

void FailedRegionRows::Add(FailedRegionRow row)
{
    // emplace leaves an existing key's value alone, so a row added again must first lose its old
    // entry.
    Remove(row.rowKey);
    byComment_[Identity(row.videoId, row.commentKey)] = row.rowKey;
    order_[row.rowKey] = next_++;
    rows_.emplace(row.rowKey, std::move(row));
}

void FailedRegionRows::Remove(std::uint64_t rowKey)
{
    const auto found = rows_.find(rowKey);
    if (found == rows_.end())
        return;
    byComment_.erase(Identity(found->second.videoId, found->second.commentKey));
    order_.erase(rowKey);
    rows_.erase(found);
}

void FailedRegionRows::Clear()
{
    rows_.clear();
    byComment_.clear();
    order_.clear();
}

std::optional<std::uint64_t> FailedRegionRows::RowOf(const std::string& videoId, const std::string& commentKey) const
{
    const auto found = byComment_.find(Identity(videoId, commentKey));
    if (found == byComment_.end())
        return std::nullopt;
    return found->second;
}

std::vector<FailedRegionRow> FailedRegionRows::All() const
{
    std::vector<FailedRegionRow> all;
    all.reserve(rows_.size());
    for (const auto& [key, row] : rows_)
        all.push_back(row);
    std::sort(all.begin(), all.end(), [&](const FailedRegionRow& a, const FailedRegionRow& b) {
        // at() throws for a key without an order entry, so rows_ and order_ must hold the same
        // keys.
        return order_.at(a.rowKey) < order_.at(b.rowKey);
    });
    return all;
}

std::unordered_set<std::uint64_t> FailedRegionRows::Keys() const
{
    std::unordered_set<std::uint64_t> keys;
    for (const auto& [key, row] : rows_)
        keys.insert(key);
    return keys;
}

}  // namespace korvex::app
