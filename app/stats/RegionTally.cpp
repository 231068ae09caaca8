#include "app/stats/RegionTally.h"

#include <algorithm>

namespace korvex::stats {

namespace {

constexpr std::string_view kRegionLabels[] = {"IP属地：", "IP属地:"};

std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    constexpr std::string_view kWideSpace = "\u3000";
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        if (!text.empty() && kBlanks.find(text.front()) != std::string_view::npos) {
            text.remove_prefix(1);
            trimmed = true;
        } else if (text.starts_with(kWideSpace)) {
            text.remove_prefix(kWideSpace.size());
            trimmed = true;
        }
        if (!text.empty() && kBlanks.find(text.back()) != std::string_view::npos) {
            text.remove_suffix(1);
            trimmed = true;
        } else if (text.ends_with(kWideSpace)) {
            text.remove_suffix(kWideSpace.size());
            trimmed = true;
        }
    }
    return text;
}

// The region of a cell as a part of it: no copy per comment.
std::string_view RegionPart(std::string_view cell)
{
    std::string_view name = Trimmed(cell);
    for (const std::string_view label : kRegionLabels) {
        if (name.starts_with(label)) {
            name = Trimmed(name.substr(label.size()));
            break;
        }
    }
    if (name.size() > RegionTally::kMaxRegionNameBytes) {
        std::size_t end = RegionTally::kMaxRegionNameBytes;
        // Back to the start of a character: UTF-8 continuation bytes are 10xxxxxx.
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
        name = name.substr(0, end);
    }
    return name == kUnknownRegion ? std::string_view() : name;
}

}  // namespace

std::string RegionName(std::string_view cell)
{
    return std::string(RegionPart(cell));
}

void RegionTally::Add(std::string_view regionCell, bool lookupFailed)
{
    ++comments_;
    const std::string_view name = RegionPart(regionCell);
    if (name.empty()) {
        ++(lookupFailed ? failed_ : unknown_);
        return;
    }
    if (name == kOtherRegion) {
        ++overflow_;
        return;
    }
    if (const auto found = named_.find(name); found != named_.end()) {
        ++found->second;
        return;
    }
    if (named_.size() >= kMaxDistinctRegions) {
        ++overflow_;
        return;
    }
    named_.emplace(std::string(name), 1);
}

std::vector<RegionRow> RegionTally::Table(std::size_t named) const
{
    std::vector<RegionRow> rows;
    rows.reserve(named_.size() + 3);
    for (const auto& [name, comments] : named_)
        rows.push_back({name, comments, 0, RegionKind::Named});
    std::sort(rows.begin(), rows.end(), [](const RegionRow& a, const RegionRow& b) {
        return a.comments != b.comments ? a.comments > b.comments : a.name < b.name;
    });
    long long other = overflow_;
    if (rows.size() > named) {
        for (auto row = rows.begin() + static_cast<std::ptrdiff_t>(named); row != rows.end(); ++row)
            other += row->comments;
        rows.resize(named);
    }
    const auto addIfAny = [&rows](std::string_view name, long long comments, RegionKind kind) {
        if (comments > 0)
            rows.push_back({std::string(name), comments, 0, kind});
    };
    addIfAny(kOtherRegion, other, RegionKind::Other);
    addIfAny(kUnknownRegion, unknown_, RegionKind::Unknown);
    addIfAny(kFailedRegion, failed_, RegionKind::Failed);
    for (RegionRow& row : rows)
        row.share = static_cast<double>(row.comments) / static_cast<double>(comments_);
    return rows;
}

}  // namespace korvex::stats
