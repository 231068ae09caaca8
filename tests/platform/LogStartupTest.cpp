/*
 * Follows the log settings from their sources to the log: LoadAppConfig merges the settings file
 * with the environment, LogSettingsFromConfig turns the result into level, trace path and secrets,
 * and InitLoggingFromConfig does it all and starts logging. The run directory, the environment and
 * the logging state belong to the whole process, so the fixture sets them up before a test and
 * resets them after it.
 */
#include "platform/core/IniFile.h"
#include "platform/core/LogStartup.h"
#include "platform/core/RunDirectory.h"
#include "platform/core/SettingsFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace korvex::platform {
namespace {

constexpr const char* kLevelVariable = "KORVEX_LOG_LEVEL";
constexpr const char* kTraceVariable = "KORVEX_PROTOCOL_TRACE";
constexpr const char* kTokenVariable = "KORVEX_APP_TOKEN";

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A run directory whose settings file names a log level and a trace file; the environment
// variables start unset.
class LogStartupTest : public ::testing::Test {
protected:
    // The run directory comes first, because SettingsFilePath depends on it. Unsetting the
    // variables keeps values from the developer's shell out of the results.
    void SetUp() override
    {
        SetRunDirectory(folder.Path());
        for (const char* name : {kLevelVariable, kTraceVariable, kTokenVariable})
            environment.Unset(name);
        IniFile ini(SettingsFilePath());
        ini.Load();
        ini.SetValue(kConfigSection, "LogLevel", "info");
        ini.SetValue(kConfigSection, "ProtocolTraceFile", "from-file.log");
        ini.SetValue(kConfigSection, "AppToken", "file-token");
        ASSERT_TRUE(ini.Save());
    }

    void TearDown() override
    {
        // The trace is switched off here because the folder holding its file is a member,
        // destroyed only after TearDown.
        InitLogging({});
        SetRunDirectory({});
    }

    test::TempFolder folder;
    test::ScopedEnvironment environment;
};

TEST_F(LogStartupTest, TheSettingsFileSwitchesTheTraceOn)
{
    const AppConfig config = LoadAppConfig();
    EXPECT_EQ(config.logLevel, "info");
    EXPECT_EQ(config.protocolTraceFile, "from-file.log");
    const LogSettings settings = LogSettingsFromConfig(config);
    EXPECT_EQ(settings.level, LogLevel::Info);
    // A relative name is taken from the run directory, not from the working directory.
    EXPECT_EQ(settings.protocolTraceFile, (folder.Path() / "from-file.log").string());
    EXPECT_EQ(settings.secrets, std::vector<std::string>{"file-token"});
}

TEST_F(LogStartupTest, EnvironmentVariablesOverrideTheFile)
{
    // This path is absolute and must come through unchanged.
    const std::string own = (folder.Path() / "from-env.log").string();
    environment.Set(kTraceVariable, own);
    environment.Set(kLevelVariable, "ERROR");
    environment.Set(kTokenVariable, "env-token");
    const LogSettings settings = LogSettingsFromConfig(LoadAppConfig());
    EXPECT_EQ(settings.protocolTraceFile, own);
    EXPECT_EQ(settings.level, LogLevel::Error);
    // The token that lost is not listed: the secrets hold just the one in use.
    EXPECT_EQ(settings.secrets, std::vector<std::string>{"env-token"});

    // Set but empty overrides nothing: a script's empty variable must not replace the user's token.
    environment.Set(kTraceVariable, "");
    environment.Set(kLevelVariable, "");
    environment.Set(kTokenVariable, "");
    const LogSettings fromFile = LogSettingsFromConfig(LoadAppConfig());
    EXPECT_EQ(fromFile.protocolTraceFile, (folder.Path() / "from-file.log").string());
    EXPECT_EQ(fromFile.level, LogLevel::Info);
    EXPECT_EQ(fromFile.secrets, std::vector<std::string>{"file-token"});
}

TEST_F(LogStartupTest, NoSettingMeansNoTraceAndWarnings)
{
    // Removing the file also removes the "info" level written by SetUp, leaving the default,
    // Warning.
    std::filesystem::remove(SettingsFilePath());
    const LogSettings settings = LogSettingsFromConfig(LoadAppConfig());
    EXPECT_EQ(settings.protocolTraceFile, "");
    EXPECT_EQ(settings.level, LogLevel::Warning);
    // The built-in token is masked too.
    ASSERT_EQ(settings.secrets.size(), 1u);
    EXPECT_FALSE(settings.secrets[0].empty());
}

TEST_F(LogStartupTest, ProgramStartTracesToTheFileTheVariableNames)
{
    const std::filesystem::path own = folder.Path() / "from-env.log";
    environment.Set(kTraceVariable, own.string());
    environment.Set(kTokenVariable, "env-token");
    // The configuration is read inside this call, so the variables must be set before it.
    InitLoggingFromConfig();
    ASSERT_TRUE(ProtocolTraceOn());
    // "x" is no name that is masked by itself, so the token can only be found by its value, taken
    // from the environment.
    TraceProtocolFrame("send", 3, R"({"headers":{"x":"env-token"}})");
    InitLogging({});

    const std::string text = ReadFile(own);
    EXPECT_NE(text.find(R"(send #3 {"headers":{"x":"***"}})"), std::string::npos) << text;
    EXPECT_EQ(text.find("env-token"), std::string::npos);
    // The overridden file must not even be created.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "from-file.log"));
}

}  // namespace
}  // namespace korvex::platform
