/*
 * Names the daily log files, reads the day back out of such a name and deletes files whose day is
 * too old. Age comes from the name and not from the file's time, and a name that does not parse is
 * left alone.
 */
#include "platform/core/RunLogFiles.h"

#include <charconv>
#include <string>
#include <system_error>

namespace korvex::platform {

namespace {

std::optional<unsigned> Digits(std::string_view text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "1a" parses as 1 but ends early
    // and is refused.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::filesystem::path RunLogBaseName(const std::filesystem::path& folder)
{
    return folder / "korvex.log";
}

std::optional<std::chrono::year_month_day> RunLogDay(const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    // "korvex_" 4 digits "-" 2 digits "-" 2 digits ".log"
    if (name.size() != 21 || !name.starts_with("korvex_") || !name.ends_with(".log") || name[11] != '-' ||
        name[14] != '-')
        return std::nullopt;
    const std::string_view view(name);
    const auto year = Digits(view.substr(7, 4));
    const auto month = Digits(view.substr(12, 2));
    const auto day = Digits(view.substr(15, 2));
    if (!year || !month || !day)
        return std::nullopt;
    // The parts may be numbers and still no date: 30 February fails ok() below.
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)), std::chrono::month(*month),
                                           std::chrono::day(*day)};
    if (!date.ok())
        return std::nullopt;
    return date;
}

void PruneRunLogs(const std::filesystem::path& folder, std::chrono::year_month_day today, int daysKept)
{
    // Today counts as one of the days kept: with 14 days and today the 20th, the 7th stays and the
    // 6th goes.
    const std::chrono::sys_days oldestKept = std::chrono::sys_days(today) - std::chrono::days(daysKept - 1);
    std::error_code error;
    // increment reports through `error` where ++ would throw; a folder that cannot be read ends
    // the loop.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::optional<std::chrono::year_month_day> day = RunLogDay(entry->path());
        if (day && std::chrono::sys_days(*day) < oldestKept && entry->is_regular_file(error)) {
            std::error_code ignored;
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

}  // namespace korvex::platform
