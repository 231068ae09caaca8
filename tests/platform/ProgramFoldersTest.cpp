#include "platform/core/AppConfig.h"
#include "platform/core/IniFile.h"
#include "platform/core/LogStartup.h"
#include "platform/core/ProgramFolders.h"
#include "platform/core/RunDirectory.h"
#include "platform/core/SettingsFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace korvex::platform {
namespace {

// A run directory of the test's making, and the user's folders of an installed program in a
// home of its own.
class ProgramFoldersTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetUserFolders({}, {});
        SetRunDirectory({});
    }

    void RunFrom(const std::filesystem::path& relative, bool withData)
    {
        const std::filesystem::path run = folder.Path() / relative;
        std::filesystem::create_directories(run);
        if (withData)
            std::filesystem::create_directories(run / "data");
        SetRunDirectory(run);
    }

    test::TempFolder folder;
    const std::filesystem::path settings = folder.Path() / "home/.config/korvex";
    const std::filesystem::path data = folder.Path() / "home/.local/share/korvex";
};

TEST_F(ProgramFoldersTest, AnInstalledProgramUsesTheUsersFoldersAPortableOneItsOwn)
{
    const struct {
        const char* run;
        bool withData;
        bool userFoldersGiven;
        bool installed;
    } cases[] = {
        {"usr/bin", false, true, true},
        {"usr/local/bin", false, true, true},
        // A portable folder named bin keeps its data/ beside the executable.
        {"portable/bin", true, true, false},
        {"build/release/app", false, true, false},
        {"korvex", true, true, false},
        // Without the user's folders (a program that never asked for them) everything is portable.
        {"usr/bin", false, false, false},
    };
    for (const auto& c : cases) {
        RunFrom(c.run, c.withData);
        SetUserFolders(c.userFoldersGiven ? settings : std::filesystem::path(),
                       c.userFoldersGiven ? data : std::filesystem::path());
        const std::filesystem::path run = folder.Path() / c.run;
        const ProgramFolders folders = Folders();
        if (c.installed) {
            EXPECT_EQ(folders.settings, settings) << c.run;
            EXPECT_EQ(folders.data, data) << c.run;
            EXPECT_EQ(folders.base, data) << c.run;
        } else {
            EXPECT_EQ(folders.settings, run / "data") << c.run;
            EXPECT_EQ(folders.data, run / "data") << c.run;
            EXPECT_EQ(folders.base, run) << c.run;
        }
    }
}

TEST_F(ProgramFoldersTest, TheSettingsTheLogAndATraceOfAnInstalledProgramGoToTheUsersFolders)
{
    RunFrom("usr/bin", false);
    SetUserFolders(settings, data);
    IniFile ini(SettingsFilePath());
    ini.Load();
    ini.SetValue(kConfigSection, "ProtocolTraceFile", "trace.log");
    ASSERT_TRUE(ini.Save());
    EXPECT_TRUE(std::filesystem::exists(settings / "setsoft.ini"));

    const LogSettings log = LogSettingsFromConfig(LoadAppConfig());
    EXPECT_EQ(log.runLogFolder, data / "logs");
    EXPECT_EQ(log.protocolTraceFile, (data / "trace.log").string());
    // Nothing beside the executable.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "usr/bin/data"));
}

// Folders are made whatever the length of their name (no drive roots to skip here), and a path
// that cannot be a folder says so.
TEST(CreateDirectoryPathTest, MakesEveryMissingFolderAndRefusesWhatCannotBeOne)
{
    test::TempFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    { std::ofstream(folder.Path() / "file") << "x"; }
    struct Case {
        const char* path;
        bool made;
    };
    const Case cases[] = {
        {"", false},          {"a", true},         {"ab", true}, {"a/b/c", true},
        {"file", false},      {"file/below", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CreateDirectoryPath(c.path), c.made);
        if (c.made) {
            EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / c.path));
        }
    }
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace korvex::platform
