/*
 * Checks how LoadAppConfig settles the debugging port and the two region settings when values come
 * from the environment, a settings file or neither. Where both give a region value, the
 * environment wins, and an empty variable counts as not given. A value that cannot be used leaves
 * the default in place and is reported: for the port in a field of the configuration, for the
 * cache hours in the run log. The region tests write the sources with Give, then read
 * configuration and log with Load.
 */
#include "platform/core/AppConfig.h"
#include "platform/core/IniFile.h"
#include "platform/core/Log.h"
#include "platform/core/RunDirectory.h"
#include "platform/core/SettingsFile.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace korvex::platform {
namespace {

// A value that is no port keeps the default and is told with the setting's name and the value.
TEST(DevToolsPortSetting, ANamedPortIsTakenAnythingElseKeepsTheDefaultAndIsTold)
{
    // The range is 1 to 65535 with both ends accepted, and the whole text has to be a number, so
    // 12a and a leading blank are refused. An empty value is the one case that keeps the default
    // without a message.
    const struct {
        const char* value;
        int port;
        bool told;
    } cases[] = {{"9444", 9444, false}, {"1", 1, false},      {"65535", 65535, false}, {"0", 9333, true},
                 {"65536", 9333, true}, {"70000", 9333, true}, {"-5", 9333, true},      {"12a", 9333, true},
                 {"abc", 9333, true},   {" 80", 9333, true},   {"", 9333, false}};
    for (const auto& c : cases) {
        test::ScopedEnvironment environment;
        environment.Set("KORVEX_DEVTOOLS_PORT", c.value);
        const AppConfig config = LoadAppConfig();
        EXPECT_EQ(config.devToolsPort, c.port) << '"' << c.value << '"';
        if (c.told) {
            EXPECT_NE(config.devToolsPortProblem.find("DevToolsPort"), std::string::npos) << c.value;
            // The value is looked for inside its quotation marks, so that a 0 is not found by
            // chance somewhere else in the message.
            EXPECT_NE(config.devToolsPortProblem.find(std::string("“") + c.value + "”"), std::string::npos) << c.value;
            EXPECT_NE(config.devToolsPortProblem.find("9333"), std::string::npos) << c.value;
        } else {
            EXPECT_EQ(config.devToolsPortProblem, "") << c.value;
        }
    }
    test::ScopedEnvironment environment;
    environment.Unset("KORVEX_DEVTOOLS_PORT");
    EXPECT_EQ(LoadAppConfig().devToolsPort, kDefaultDevToolsPort);
}

// The region settings, read from a settings file in a run directory of the test's own and from the
// environment; the run log of each reading is kept, so that a warning can be looked for.
class RegionSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings file is looked up in the run directory, so this has to come before
        // SettingsFilePath is used. The variables are unset so that values from the machine
        // running the tests cannot decide a case.
        SetRunDirectory(folder.Path());
        environment.Unset(kSelectorVariable);
        environment.Unset(kHoursVariable);
    }

    void TearDown() override
    {
        // Runs before the members are destroyed, so neither the log nor the run directory still
        // points into the temporary folder when it goes away.
        InitLogging({});
        SetRunDirectory({});
    }

    // The file's value of `key`, or none; `environmentValue` likewise for its variable.
    void Give(const char* key, const char* variable, const std::optional<std::string>& fileValue,
              const std::optional<std::string>& environmentValue)
    {
        // The cases of one test share the folder; without this a value written for an earlier case
        // would still count in a later one that has none.
        std::filesystem::remove(SettingsFilePath());
        IniFile ini(SettingsFilePath());
        ini.Load();
        if (fileValue)
            ini.SetValue(kConfigSection, key, *fileValue);
        // ASSERT_TRUE can only be used in a function returning void, and on failure it leaves Give
        // before the variable is set.
        ASSERT_TRUE(ini.Save());
        if (environmentValue)
            environment.Set(variable, *environmentValue);
        else
            environment.Unset(variable);
    }

    // The configuration as read now, and what the run log got while it was read.
    AppConfig Load(std::string& logged)
    {
        // The counter gives each reading a folder of its own, logs/1, logs/2 and so on, so a
        // warning from an earlier case cannot be taken for one from this case.
        const std::filesystem::path logs = folder.Path() / "logs" / std::to_string(++readings_);
        InitLogging({.level = LogLevel::Warning, .runLogFolder = logs});
        AppConfig config = LoadAppConfig();
        // The run log is switched off before its files are read, so that reading starts after
        // logging to them has ended.
        InitLogging({});
        logged.clear();
        // The folder may be absent, in which case the logged text stays empty.
        if (std::filesystem::is_directory(logs))
            for (const auto& entry : std::filesystem::directory_iterator(logs)) {
                std::ifstream in(entry.path(), std::ios::binary);
                logged += std::string(std::istreambuf_iterator<char>(in), {});
            }
        return config;
    }

    static constexpr const char* kSelectorVariable = "KORVEX_REGION_SELECTOR";
    static constexpr const char* kHoursVariable = "KORVEX_REGION_CACHE_HOURS";
    test::TempFolder folder;
    test::ScopedEnvironment environment;
    int readings_ = 0;
};

TEST_F(RegionSettings, CacheHoursAreWholeHoursUpToAYearAnythingElseKeepsTheDefaultAndSaysSo)
{
    // Zero is a valid number of hours and beats the file's 6. The upper end is 365 * 24 = 8760, so
    // 8761 is refused, and 99999999999 does not fit a 32-bit int. An empty variable falls back to
    // the file's value without a warning, while an unusable value from either source brings the
    // default 24 and a warning.
    const struct {
        std::optional<std::string> file;
        std::optional<std::string> environment;
        int hours;
        bool warned;
    } cases[] = {
        {std::nullopt, std::nullopt, 24, false},
        {"6", std::nullopt, 6, false},
        {"6", "0", 0, false},
        {std::nullopt, "1", 1, false},
        {std::nullopt, "8760", 8760, false},
        {std::nullopt, "", 24, false},
        {"6", "", 6, false},
        {std::nullopt, "8761", 24, true},
        {std::nullopt, "-1", 24, true},
        {std::nullopt, "1.5", 24, true},
        {std::nullopt, "12h", 24, true},
        {std::nullopt, " 6", 24, true},
        {std::nullopt, "99999999999", 24, true},
        {"abc", std::nullopt, 24, true},
    };
    for (const auto& c : cases) {
        const std::string label = "file " + c.file.value_or("(none)") + ", environment " +
                                  c.environment.value_or("(none)");
        Give("RegionCacheHours", kHoursVariable, c.file, c.environment);
        std::string logged;
        EXPECT_EQ(Load(logged).regionCacheHours, c.hours) << label;
        // Compares both ways: a missing warning fails the case, and so does a needless one.
        EXPECT_EQ(logged.find("RegionCacheHours") != std::string::npos, c.warned) << label << ": " << logged;
    }
}

TEST_F(RegionSettings, TheSelectorIsTheEnvironmentsOrTheFilesAndAnEmptyOneIsNone)
{
    // An empty variable gives way to the file, and an empty entry in the file gives way to the
    // default, so the resulting selector is not empty in either case.
    const struct {
        std::optional<std::string> file;
        std::optional<std::string> environment;
        std::string selector;
    } cases[] = {
        {std::nullopt, std::nullopt, kDefaultRegionSelector},
        {"#profile span.region", std::nullopt, "#profile span.region"},
        {"#profile span.region", "div > p:nth-child(2)", "div > p:nth-child(2)"},
        {"#profile span.region", "", "#profile span.region"},
        {"", std::nullopt, kDefaultRegionSelector},
    };
    for (const auto& c : cases) {
        Give("RegionSelector", kSelectorVariable, c.file, c.environment);
        std::string logged;
        EXPECT_EQ(Load(logged).regionSelector, c.selector)
            << "file " << c.file.value_or("(none)") << ", environment " << c.environment.value_or("(none)");
    }
}

}  // namespace
}  // namespace korvex::platform
