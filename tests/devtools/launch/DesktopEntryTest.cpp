/*
 * Checks how a desktop entry file is turned into the path of the program it starts. A table of
 * texts goes through DesktopEntryProgram; the fixture then writes real entry files into a
 * temporary folder and hands their paths, mostly with a list of search folders, to
 * ResolveShortcut. Failures are expected as an empty text or path. The last test covers
 * SplitFolderList, which turns a colon-separated list into folders that can be searched.
 */
#include "devtools/launch/DesktopEntry.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace korvex::devtools {
namespace {

using korvex::test::TempFolder;

// `name` ends up in the GoogleTest name of the case, so it has to be unique in the table and made
// of letters, digits or underscores.
struct EntryCase {
    const char* name;
    const char* text;
    const char* program;
};

class DesktopEntryProgramTable : public ::testing::TestWithParam<EntryCase> {};

TEST_P(DesktopEntryProgramTable, TakesTheFirstWordOfTheMainGroupsExecLine)
{
    EXPECT_EQ(DesktopEntryProgram(GetParam().text), GetParam().program);
}

// In the escape row the C++ literal puts `"/opt/a\\$b\\"c/chrome"` into the file. Undoing the
// value level turns each `\\` into `\`, and undoing the quoting turns `\$` into `$` and `\"` into
// `"`, which leaves `/opt/a$b"c/chrome`.
const EntryCase kEntryCases[] = {
    {"PlainPathWithFieldCode", "[Desktop Entry]\nName=Chrome\nExec=/usr/bin/google-chrome-stable %U\n",
     "/usr/bin/google-chrome-stable"},
    {"BareNameAndBlanksAroundEquals", "[Desktop Entry]\nExec = chromium %U\n", "chromium"},
    {"CarriageReturnLineEnds", "[Desktop Entry]\r\nExec=/usr/bin/chromium\r\n", "/usr/bin/chromium"},
    {"QuotedPathWithBlanks", "[Desktop Entry]\nExec=\"/opt/My Browser/chrome\" --flag %U\n",
     "/opt/My Browser/chrome"},
    // In the file a quoted '$' is written \\$: one level for the value, one for the quoting.
    {"EscapesInsideQuotes", "[Desktop Entry]\nExec=\"/opt/a\\\\$b\\\\\"c/chrome\"\n", "/opt/a$b\"c/chrome"},
    {"UnclosedQuote", "[Desktop Entry]\nExec=\"/opt/chrome --flag\n", ""},
    {"ActionGroupIsNotTheEntry", "[Desktop Action new-window]\nExec=/usr/bin/wrong\n", ""},
    {"MainGroupAfterAnAction",
     "[Desktop Action new-window]\nExec=/usr/bin/wrong\n[Desktop Entry]\nExec=/usr/bin/right\n", "/usr/bin/right"},
    {"MainGroupEndsAtTheNextGroup", "[Desktop Entry]\nName=x\n[Desktop Action a]\nExec=/usr/bin/wrong\n", ""},
    {"KeyBeforeAnyGroup", "Exec=/usr/bin/wrong\n", ""},
    {"OtherKeysEndingInExec", "[Desktop Entry]\nTryExec=/usr/bin/wrong\nExec=/usr/bin/right\n", "/usr/bin/right"},
    {"CommentedOut", "[Desktop Entry]\n# Exec=/usr/bin/wrong\n", ""},
    {"EmptyExec", "[Desktop Entry]\nExec=\n", ""},
    {"EmptyText", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Entries, DesktopEntryProgramTable, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ResolveShortcutTest : public ::testing::Test {
protected:
    // `exec` goes into the file as it is, so a caller that needs quotes or escapes has to write
    // them itself.
    std::filesystem::path Entry(const std::string& name, const std::string& exec)
    {
        return folder.Write(name, "[Desktop Entry]\nType=Application\nExec=" + exec + "\n");
    }

    TempFolder folder;
};

TEST_F(ResolveShortcutTest, AbsolutePathIsTakenAsWritten)
{
    EXPECT_EQ(ResolveShortcut(Entry("Google Chrome.desktop", "/opt/google/chrome/chrome %U"), {}),
              "/opt/google/chrome/chrome");
}

TEST_F(ResolveShortcutTest, BareNameIsTheFirstExecutableInTheSearchFolders)
{
    // The copy in "first" lacks the flag the other two get, so it has to be passed over; the one
    // in "third" shows that the search keeps the earlier hit.
    folder.Write("first/chromium", "not executable");
    const auto executable = folder.Write("second/chromium", "#!/bin/sh\n", true);
    folder.Write("third/chromium", "#!/bin/sh\n", true);
    const std::vector<std::filesystem::path> searchFolders = {folder.Path() / "first", folder.Path() / "second",
                                                              folder.Path() / "third"};
    EXPECT_EQ(ResolveShortcut(Entry("a.desktop", "chromium %U"), searchFolders), executable);
}

TEST_F(ResolveShortcutTest, DefaultSearchUsesThePath)
{
    // The folder of `sh` differs between systems, so just its name, absoluteness and executability
    // are checked.
    const auto program = ResolveShortcut(Entry("a.desktop", "sh -c true"));
    EXPECT_TRUE(program.is_absolute());
    EXPECT_EQ(program.filename(), "sh");
    EXPECT_TRUE(IsExecutableFile(program));
}

TEST_F(ResolveShortcutTest, FailuresGiveEmptyPath)
{
    const std::vector<std::filesystem::path> searchFolders = {folder.Path()};
    // With this program in the search folder, a resolver that dropped the `bin/` of "bin/chrome"
    // would find it and fail the test.
    folder.Write("chrome", "#!/bin/sh\n", true);
    EXPECT_EQ(ResolveShortcut(Entry("missing.desktop", "no-such-browser"), searchFolders), "");
    EXPECT_EQ(ResolveShortcut(Entry("relative.desktop", "bin/chrome"), searchFolders), "");
    EXPECT_EQ(ResolveShortcut(Entry("noexec.desktop", ""), searchFolders), "");
    // This entry and the next hold a usable absolute path, so nothing but the ending of the file
    // name can make them fail.
    EXPECT_EQ(ResolveShortcut(Entry("Google Chrome.lnk", "/usr/bin/chromium"), searchFolders), "");
    EXPECT_EQ(ResolveShortcut(Entry("chrome.desktop.bak", "/usr/bin/chromium"), searchFolders), "");
    EXPECT_EQ(ResolveShortcut(folder.Path() / "absent.desktop", searchFolders), "");
    std::filesystem::create_directory(folder.Path() / "folder.desktop");
    EXPECT_EQ(ResolveShortcut(folder.Path() / "folder.desktop", searchFolders), "");
}

TEST(SplitFolderList, KeepsAbsoluteFoldersInOrder)
{
    const std::vector<std::filesystem::path> expected = {"/usr/local/bin", "/usr/bin", "/bin"};
    // Dropped are the empty pieces (after the double and the last colon), `relative` and `.`; each
    // of them would make the result depend on the working directory.
    EXPECT_EQ(SplitFolderList("/usr/local/bin::relative:/usr/bin:.:/bin:"), expected);
    EXPECT_TRUE(SplitFolderList("").empty());
}

}  // namespace
}  // namespace korvex::devtools
