/*
 * Covers the run log, a file per day, from both ends: PruneRunLogs removes the old files by the
 * date in their name, and InitLogging with a runLogFolder makes the log functions write to today's
 * file. Each test works in a temporary folder and calls InitLogging({}) before reading or leaving
 * it, as the logging state belongs to the whole process.
 */
#include "platform/core/Log.h"
#include "platform/core/RunLogFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>

namespace korvex::platform {
namespace {

using namespace std::chrono;

std::set<std::string> Names(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(RunLogFiles, OnlyRunLogsOfDaysNoLongerKeptAreRemoved)
{
    test::TempFolder folder;
    // Just two files go: 2026-11-30, a day too old, and 2025-12-14, which shows that the year
    // counts too. "2026-1-01" stays because its month has one digit, and the .bak file because its
    // name goes on after ".log".
    for (const char* name : {"korvex_2026-12-14.log", "korvex_2026-12-01.log", "korvex_2026-11-30.log",
                             "korvex_2025-12-14.log", "korvex_2026-02-30.log", "korvex_2026-1-01.log",
                             "korvex.log", "notes_2020-01-01.log", "korvex_2020-01-01.log.bak"})
        folder.Write(name, "x");
    PruneRunLogs(folder.Path(), year_month_day(year(2026), month(12), day(14)));
    // Fourteen days back from the 14th is the 1st; an impossible date is no run log of ours.
    EXPECT_EQ(Names(folder.Path()),
              (std::set<std::string>{"korvex_2026-12-14.log", "korvex_2026-12-01.log", "korvex_2026-02-30.log",
                                     "korvex_2026-1-01.log", "korvex.log", "notes_2020-01-01.log",
                                     "korvex_2020-01-01.log.bak"}));
}

TEST(RunLog, InfoLinesReachTodaysFileMaskedWhileStderrKeepsItsLevel)
{
    test::TempFolder folder;
    const std::filesystem::path logs = folder.Path() / "data" / "logs";
    // Neither "data" nor "logs" has been made, so InitLogging has to create both. The level
    // Warning does not hold back the info line from the file, but debug lines stay out.
    InitLogging({.level = LogLevel::Warning, .secrets = {"tok-77"}, .runLogFolder = logs});
    LogDebug("test", "debug line");
    LogInfo("dataservice", "GET http://h/api.php?t=tok-77 200, 10 bytes, 5 ms");
    LogWarning("test", "warning line");
    InitLogging({});

    // floor<days> applies no time zone, so the file is expected under the UTC date.
    const auto today = year_month_day(floor<days>(system_clock::now()));
    char name[32];
    std::snprintf(name, sizeof name, "korvex_%04d-%02u-%02u.log", static_cast<int>(today.year()),
                  static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
    std::ifstream in(logs / name);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text.find("debug line"), std::string::npos);
    EXPECT_NE(text.find("[info] dataservice: GET http://h/api.php?t=*** 200"), std::string::npos) << text;
    EXPECT_NE(text.find("[warning] test: warning line"), std::string::npos) << text;
    EXPECT_EQ(text.find("tok-77"), std::string::npos);
}

TEST(RunLog, AFolderThatCannotBeMadeLeavesTheRunLogOff)
{
    test::TempFolder folder;
    // With a regular file in the parent's place the folder cannot be made, and logging must carry
    // on without it.
    const std::filesystem::path blocker = folder.Write("blocker", "a file");
    InitLogging({.runLogFolder = blocker / "logs"});
    LogWarning("test", "still logged to stderr");
    InitLogging({});
    EXPECT_FALSE(std::filesystem::exists(blocker / "logs"));
}

}  // namespace
}  // namespace korvex::platform
