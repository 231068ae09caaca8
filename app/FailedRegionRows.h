#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korvex::app {

// A CommentList row whose region lookup failed: what is needed to look it up again and to record
// the answer.
struct FailedRegionRow {
    std::uint64_t rowKey = 0;
    std::string videoId;
    std::string commentKey;  // the comment's identity within its video (CommentIdentity)
    std::string secUid;
};

// The CommentList rows whose region is unknown because its lookup failed, for filling them in
// later: by collecting their video again, or by looking them up again. The window's thread only.
class FailedRegionRows {
public:
    void Add(FailedRegionRow row);
    void Remove(std::uint64_t rowKey);
    void Clear();

    // The row of that comment of that video, when its lookup failed.
    std::optional<std::uint64_t> RowOf(const std::string& videoId, const std::string& commentKey) const;
    // Every one, in the order they were added.
    std::vector<FailedRegionRow> All() const;
    bool Empty() const { return rows_.empty(); }
    bool Holds(std::uint64_t rowKey) const { return rows_.contains(rowKey); }
    std::unordered_set<std::uint64_t> Keys() const;

private:
    static std::string Identity(const std::string& videoId, const std::string& commentKey);

    std::unordered_map<std::uint64_t, FailedRegionRow> rows_;
    std::unordered_map<std::string, std::uint64_t> byComment_;
    std::unordered_map<std::uint64_t, std::uint64_t> order_;
    std::uint64_t next_ = 0;
};

}  // namespace korvex::app
