#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvex::stats {

// A wall-clock time as a comment's time cell shows it ("yyyy-MM-dd hh:mm:ss"), counted in seconds
// from 1970-01-01 00:00:00 of the same clock: no time zone is applied, a day is the day shown.
std::optional<long long> WallClockSeconds(std::string_view cell);

enum class TimeStep { Day, Hour };

struct TimeBucket {
    long long start = 0;  // wall-clock seconds (WallClockSeconds) where the bucket begins
    std::string label;    // "2026-12-14", or "2026-12-14 08:00" for an hour
    long long comments = 0;
};

struct TimeTable {
    TimeStep step = TimeStep::Day;
    // Ascending. Days or hours without comments between the first and the last are listed with 0,
    // except for days over a span longer than kMaxFilledDays, where only days with comments are.
    std::vector<TimeBucket> buckets;
};

// Comments per day, and per hour while all of them lie within less than three days of each other.
// What it keeps is bounded by the days that have comments; hours are kept for at most three days.
class TimeTally {
public:
    static constexpr long long kHourlySpan = 3 * 24 * 3600;
    static constexpr long long kMaxFilledDays = 400;

    void Add(std::string_view timeCell);

    // Comments whose time cell is empty or no time.
    long long Undated() const { return undated_; }
    long long Dated() const { return dated_; }

    TimeTable PerDay() const;
    // Per hour when the first and the last comment lie less than three days apart, else per day.
    TimeTable OverTime() const;

private:
    std::unordered_map<long long, long long> days_;  // by day number from 1970-01-01
    std::map<long long, long long> hours_;           // by hour number, while the span allows
    long long first_ = 0;
    long long last_ = 0;
    long long dated_ = 0;
    long long undated_ = 0;
};

// "2026-12-14" for wall-clock seconds; with `hour`, "2026-12-14 08:00".
std::string WallClockLabel(long long seconds, bool hour);

}  // namespace korvex::stats
