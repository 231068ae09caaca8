#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

// The run log's files: one a day, "korvex_YYYY-MM-DD.log" in the log folder, the last few kept.
namespace korvex::platform {

inline constexpr int kRunLogDaysKept = 14;

// The name the daily files are made from: "<folder>/korvex.log" becomes "korvex_2026-12-14.log".
std::filesystem::path RunLogBaseName(const std::filesystem::path& folder);

// The day a run log file is of; nothing for a file that is not one.
std::optional<std::chrono::year_month_day> RunLogDay(const std::filesystem::path& file);

// Removes the run log files of days before the last `daysKept` days up to `today`; other files stay.
void PruneRunLogs(const std::filesystem::path& folder, std::chrono::year_month_day today,
                  int daysKept = kRunLogDaysKept);

}  // namespace korvex::platform
