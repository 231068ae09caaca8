#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvex::stats {

inline constexpr std::string_view kOtherRegion = "其他";
inline constexpr std::string_view kUnknownRegion = "未知";
inline constexpr std::string_view kFailedRegion = "查询失败";

// What a row of a region table stands for.
enum class RegionKind {
    Named,    // a region the comments named
    Other,    // the named regions beyond those listed, together
    Unknown,  // no region: the profile showed none, or the comment had no profile to look at
    Failed,   // the lookup failed, so the region is not known either way
};

struct RegionRow {
    std::string name;
    long long comments = 0;
    double share = 0;  // of every comment counted, 0 to 1
    RegionKind kind = RegionKind::Named;
};

// The name a table gives a region cell: "IP属地：广东" and "广东" are both "广东"; blanks around it do
// not count; "未知" (what a profile shows when it hides the region) and an empty cell are no region.
// A name is kept to kMaxRegionNameBytes, cut between characters.
std::string RegionName(std::string_view cell);

// Comments per region. The distinct names kept are bounded (kMaxDistinctRegions): comments of a
// name met after that many are counted under "其他", so hostile cells cannot grow the table.
class RegionTally {
public:
    static constexpr std::size_t kMaxDistinctRegions = 1000;
    static constexpr std::size_t kMaxRegionNameBytes = 64;
    static constexpr std::size_t kEveryRegion = static_cast<std::size_t>(-1);

    void Add(std::string_view regionCell, bool lookupFailed = false);

    long long Comments() const { return comments_; }
    long long Failed() const { return failed_; }

    // The table: the `named` largest regions by comments (ties by name), then "其他" for the rest,
    // "未知" and "查询失败", each of those three only when it counts any comment.
    std::vector<RegionRow> Table(std::size_t named = kEveryRegion) const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::unordered_map<std::string, long long, Hash, std::equal_to<>> named_;
    long long overflow_ = 0;  // comments of names met once the table was full
    long long unknown_ = 0;
    long long failed_ = 0;
    long long comments_ = 0;
};

}  // namespace korvex::stats
