#include "app/stats/TimeTally.h"

#include <algorithm>
#include <cstdio>

namespace korvex::stats {

namespace {

constexpr long long kDay = 24 * 3600;

// Days from 1970-01-01 of a proleptic Gregorian date (the civil-from-days inverse of Howard
// Hinnant's date algorithms).
long long DaysFromCivil(int year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<long long>(era) * 146097 + dayOfEra - 719468;
}

struct Civil {
    int year;
    int month;
    int day;
};

Civil CivilFromDays(long long days)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shifted = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    return {static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// The number of `width` digits at `at`; -1 when any is no digit.
int Digits(std::string_view text, std::size_t at, std::size_t width)
{
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

long long FloorDiv(long long value, long long by)
{
    return value / by - (value % by < 0 ? 1 : 0);
}

}  // namespace

std::optional<long long> WallClockSeconds(std::string_view cell)
{
    // yyyy-MM-dd hh:mm:ss
    if (cell.size() != 19 || cell[4] != '-' || cell[7] != '-' || cell[10] != ' ' || cell[13] != ':' ||
        cell[16] != ':')
        return std::nullopt;
    const int year = Digits(cell, 0, 4);
    const int month = Digits(cell, 5, 2);
    const int day = Digits(cell, 8, 2);
    const int hour = Digits(cell, 11, 2);
    const int minute = Digits(cell, 14, 2);
    const int second = Digits(cell, 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    return DaysFromCivil(year, month, day) * kDay + hour * 3600LL + minute * 60LL + second;
}

std::string WallClockLabel(long long seconds, bool hour)
{
    const Civil date = CivilFromDays(FloorDiv(seconds, kDay));
    char text[32];
    if (hour)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02lld:00", date.year, date.month, date.day,
                      FloorDiv(seconds, 3600) - FloorDiv(seconds, kDay) * 24);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

void TimeTally::Add(std::string_view timeCell)
{
    const std::optional<long long> seconds = WallClockSeconds(timeCell);
    if (!seconds) {
        ++undated_;
        return;
    }
    first_ = dated_ == 0 ? *seconds : std::min(first_, *seconds);
    last_ = dated_ == 0 ? *seconds : std::max(last_, *seconds);
    ++dated_;
    ++days_[FloorDiv(*seconds, kDay)];
    // Once the comments span three days the hours are of no use: the span only grows.
    if (last_ - first_ < kHourlySpan)
        ++hours_[FloorDiv(*seconds, 3600)];
    else if (!hours_.empty())
        hours_.clear();
}

TimeTable TimeTally::PerDay() const
{
    TimeTable table{TimeStep::Day, {}};
    if (days_.empty())
        return table;
    std::vector<std::pair<long long, long long>> days(days_.begin(), days_.end());
    std::sort(days.begin(), days.end());
    const long long firstDay = days.front().first;
    const long long lastDay = days.back().first;
    if (lastDay - firstDay < kMaxFilledDays) {
        table.buckets.reserve(static_cast<std::size_t>(lastDay - firstDay + 1));
        auto next = days.begin();
        for (long long day = firstDay; day <= lastDay; ++day) {
            const long long comments = next != days.end() && next->first == day ? (next++)->second : 0;
            table.buckets.push_back({day * kDay, WallClockLabel(day * kDay, false), comments});
        }
        return table;
    }
    table.buckets.reserve(days.size());
    for (const auto& [day, comments] : days)
        table.buckets.push_back({day * kDay, WallClockLabel(day * kDay, false), comments});
    return table;
}

TimeTable TimeTally::OverTime() const
{
    if (dated_ == 0 || last_ - first_ >= kHourlySpan)
        return PerDay();
    TimeTable table{TimeStep::Hour, {}};
    const long long firstHour = hours_.begin()->first;
    const long long lastHour = hours_.rbegin()->first;
    for (long long hour = firstHour; hour <= lastHour; ++hour) {
        const auto found = hours_.find(hour);
        table.buckets.push_back(
            {hour * 3600, WallClockLabel(hour * 3600, true), found == hours_.end() ? 0 : found->second});
    }
    return table;
}

}  // namespace korvex::stats
