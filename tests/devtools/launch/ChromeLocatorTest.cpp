/*
 * Checks how an installed Chrome or Chromium is found on Linux and how the places to search are
 * derived from environment variables. The search tests build a small file tree in a temporary
 * folder, point ChromeSearchRoots into it and compare the path found, so the machine's own
 * browsers play no part. The remaining tests feed SearchRootsFrom and UserDesktopFolder a map in
 * place of the real environment. Together they fix the precedence: registered desktop entries,
 * then known places, then the entry in the desktop folder.
 */
#include "devtools/launch/ChromeLocator.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace korvex::devtools {
namespace {

using korvex::test::TempFolder;

// A fake machine: user and system application folders, one PATH folder, two known places and a
// desktop folder, all inside a temporary folder.
class FindChromePathTest : public ::testing::Test {
protected:
    FindChromePathTest()
    {
        // List order is precedence: the user's folder stands before the system's, and chrome
        // before chromium. Nothing is created at these paths yet, so a test starts with no browser
        // installed.
        roots.applicationFolders = {Root("home/.local/share/applications"), Root("usr/share/applications")};
        roots.executableFolders = {Root("bin")};
        roots.knownPlaces = {Root("opt/google/chrome/chrome"), Root("usr/bin/chromium")};
        roots.desktopFolder = Root("home/Desktop");
    }

    std::filesystem::path Root(const std::string& relative) const { return tree.Path() / relative; }

    std::filesystem::path Program(const std::string& relative) const
    {
        // The final true sets these files apart from the plain one in
        // KnownPlaceThatCannotBeExecutedIsSkipped, which is passed over.
        return tree.Write(relative, "#!/bin/sh\n", true);
    }

    void Entry(const std::string& relative, const std::string& exec) const
    {
        // The added %U is a field code for the URLs to open. Expected paths never contain it, so
        // the search has to strip it from the command.
        tree.Write(relative, "[Desktop Entry]\nType=Application\nExec=" + exec + " %U\n");
    }

    std::string Find() const { return FindChromePath(roots); }

    TempFolder tree;
    ChromeSearchRoots roots;
};

TEST_F(FindChromePathTest, NothingInstalledGivesEmptyPath)
{
    EXPECT_EQ(Find(), "");
}

TEST_F(FindChromePathTest, FirstExistingKnownPlace)
{
    const auto chromium = Program("usr/bin/chromium");
    EXPECT_EQ(Find(), chromium);
    // Added second although it ranks first, so the changed result shows that list order decides
    // and that a new call looks at the disk again.
    const auto chrome = Program("opt/google/chrome/chrome");
    EXPECT_EQ(Find(), chrome);
}

TEST_F(FindChromePathTest, KnownPlaceThatCannotBeExecutedIsSkipped)
{
    tree.Write("opt/google/chrome/chrome", "not a program");
    const auto chromium = Program("usr/bin/chromium");
    EXPECT_EQ(Find(), chromium);
}

TEST_F(FindChromePathTest, RegisteredEntryComesBeforeKnownPlaces)
{
    Program("opt/google/chrome/chrome");
    const auto chromium = Program("bin/chromium");
    // Exec holds a bare name here, which is resolved through executableFolders to bin/chromium.
    Entry("usr/share/applications/chromium.desktop", "chromium");
    EXPECT_EQ(Find(), chromium);
}

TEST_F(FindChromePathTest, GoogleChromeEntryIsPreferredToChromium)
{
    // This entry sits in the user's folder, yet both Google Chrome entries in the system folder
    // beat it: the entry's file name outranks the folder it is in.
    Entry("home/.local/share/applications/chromium.desktop", Program("bin/chromium").string());
    const auto stable = Program("opt/stable/chrome");
    Entry("usr/share/applications/google-chrome-stable.desktop", stable.string());
    EXPECT_EQ(Find(), stable);
    const auto chrome = Program("opt/chrome/chrome");
    Entry("usr/share/applications/google-chrome.desktop", chrome.string());
    EXPECT_EQ(Find(), chrome);
}

TEST_F(FindChromePathTest, UsersEntryOverridesTheSystemsEntryOfTheSameName)
{
    Entry("usr/share/applications/google-chrome.desktop", Program("opt/system/chrome").string());
    const auto own = Program("home/apps/chrome");
    Entry("home/.local/share/applications/google-chrome.desktop", own.string());
    EXPECT_EQ(Find(), own);
}

TEST_F(FindChromePathTest, StaleEntryFallsThroughToTheNextSource)
{
    // The user's stale entry hides the system's entry of the same name, so opt/system/chrome is
    // not chosen even though it exists. The chromium entry names a program absent from bin, which
    // leaves the known places.
    Entry("home/.local/share/applications/google-chrome.desktop", Root("removed/chrome").string());
    Entry("usr/share/applications/google-chrome.desktop", Program("opt/system/chrome").string());
    Entry("usr/share/applications/chromium.desktop", "not-on-the-path");
    const auto known = Program("usr/bin/chromium");
    EXPECT_EQ(Find(), known);
}

TEST_F(FindChromePathTest, DesktopFolderEntryIsTheLastResort)
{
    const auto target = Program("somewhere/chrome");
    // A working program is not enough: an entry called Chrome.desktop is ignored, and only the
    // name Google Chrome.desktop counts in this folder.
    Entry("home/Desktop/Chrome.desktop", Program("other/chrome").string());
    EXPECT_EQ(Find(), "");
    Entry("home/Desktop/Google Chrome.desktop", target.string());
    EXPECT_EQ(Find(), target);
    const auto known = Program("usr/bin/chromium");
    EXPECT_EQ(Find(), known);
}

TEST_F(FindChromePathTest, DesktopFolderEntryWhoseProgramIsGoneGivesEmptyPath)
{
    Entry("home/Desktop/Google Chrome.desktop", Root("removed/chrome").string());
    EXPECT_EQ(Find(), "");
}

using Environment = std::map<std::string, std::string, std::less<>>;

EnvironmentLookup Lookup(const Environment& environment)
{
    // Captures the map by copy, since callers pass temporaries that are gone before the returned
    // function is last used.
    return [environment](std::string_view name) -> std::optional<std::string> {
        // Searching by string_view without building a string works only because the map uses the
        // transparent std::less<>.
        const auto found = environment.find(name);
        if (found == environment.end())
            return std::nullopt;
        return found->second;
    };
}

TEST(SearchRootsFrom, DefaultsFromHome)
{
    TempFolder home;
    // The home folder is real but empty, so no user-dirs file can redirect the desktop folder away
    // from its default.
    const auto roots = SearchRootsFrom(Lookup({{"HOME", home.Path().string()}, {"PATH", "/b1:/b2"}}));
    const std::vector<std::filesystem::path> applications = {home.Path() / ".local/share/applications",
                                                             "/usr/local/share/applications",
                                                             "/usr/share/applications"};
    EXPECT_EQ(roots.applicationFolders, applications);
    EXPECT_EQ(roots.executableFolders, (std::vector<std::filesystem::path>{"/b1", "/b2"}));
    // An ASSERT, because front() and back() on an empty vector would be undefined behaviour.
    ASSERT_EQ(roots.knownPlaces.size(), 6u);
    EXPECT_EQ(roots.knownPlaces.front(), "/opt/google/chrome/chrome");
    EXPECT_EQ(roots.knownPlaces.back(), "/snap/bin/chromium");
    EXPECT_EQ(roots.desktopFolder, home.Path() / "Desktop");
}

TEST(SearchRootsFrom, XdgVariables)
{
    TempFolder folder;
    folder.Write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
    // "/s1::relative:/s2" splits into four parts, of which the empty and the relative one are
    // dropped. PATH is not set, hence no executable folders. $HOME in the file becomes the HOME
    // value, /h.
    const auto roots = SearchRootsFrom(Lookup({{"HOME", "/h"},
                                              {"XDG_DATA_HOME", "/data"},
                                              {"XDG_DATA_DIRS", "/s1::relative:/s2"},
                                              {"XDG_CONFIG_HOME", (folder.Path() / "config").string()}}));
    const std::vector<std::filesystem::path> applications = {"/data/applications", "/s1/applications",
                                                             "/s2/applications"};
    EXPECT_EQ(roots.applicationFolders, applications);
    EXPECT_TRUE(roots.executableFolders.empty());
    EXPECT_EQ(roots.desktopFolder, "/h/桌面");
}

TEST(SearchRootsFrom, RelativeXdgFoldersAreIgnored)
{
    const auto roots =
        SearchRootsFrom(Lookup({{"HOME", "/h"}, {"XDG_DATA_HOME", "share"}, {"XDG_CONFIG_HOME", "config"}}));
    ASSERT_FALSE(roots.applicationFolders.empty());
    EXPECT_EQ(roots.applicationFolders.front(), "/h/.local/share/applications");
    EXPECT_EQ(roots.desktopFolder, "/h/Desktop");
}

struct DesktopCase {
    const char* name;
    const char* file;  // nullptr: no user-dirs file
    const char* environmentDesktop;
    const char* expected;
};

class UserDesktopFolderTable : public ::testing::TestWithParam<DesktopCase> {};

TEST_P(UserDesktopFolderTable, ReadsTheUserDirsFile)
{
    TempFolder config;
    if (GetParam().file)
        config.Write("user-dirs.dirs", GetParam().file);
    // The variable is left out of the map when the case has nullptr, so the lookup reports it as
    // unset and not as empty.
    Environment environment;
    if (GetParam().environmentDesktop)
        environment["XDG_DESKTOP_DIR"] = GetParam().environmentDesktop;
    EXPECT_EQ(UserDesktopFolder("/home/u", config.Path(), Lookup(environment)), GetParam().expected);
}

// The file's value comes first, then the environment, then Desktop under the home folder. A
// relative value such as "Desk" is discarded, not joined to the home folder. For an unquoted
// value, the blank and the trailing # note are cut off, leaving /plain.
const DesktopCase kDesktopCases[] = {
    {"HomeRelative", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", nullptr,
     "/home/u/Schreibtisch"},
    {"Absolute", "XDG_DESKTOP_DIR=\"/srv/desk\"\n", nullptr, "/srv/desk"},
    {"HomeItself", "XDG_DESKTOP_DIR=\"$HOME\"\n", nullptr, "/home/u"},
    {"LastAssignmentWins", "XDG_DESKTOP_DIR=\"/first\"\nXDG_DESKTOP_DIR=\"/second\"\n", nullptr, "/second"},
    {"Unquoted", "XDG_DESKTOP_DIR=/plain # note\n", nullptr, "/plain"},
    {"FileWinsOverEnvironment", "XDG_DESKTOP_DIR=\"/from-file\"\n", "/from-env", "/from-file"},
    {"RelativeValueFallsBack", "XDG_DESKTOP_DIR=\"Desk\"\n", nullptr, "/home/u/Desktop"},
    {"OtherFoldersOnly", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", nullptr, "/home/u/Desktop"},
    {"NoFile", nullptr, nullptr, "/home/u/Desktop"},
    {"NoFileButEnvironment", nullptr, "/from-env", "/from-env"},
};

INSTANTIATE_TEST_SUITE_P(Files, UserDesktopFolderTable, ::testing::ValuesIn(kDesktopCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvex::devtools
