/*
 * Drives the ini reader and writer against real files: a test loads, changes or saves through
 * IniFile, then judges the result through a second IniFile on the same path or by the raw bytes on
 * disk. The plain tests that write do so under fixed names in the system's temporary folder, while
 * those on the fixture get a folder of their own, which they also list to catch stray files. Names
 * and values must come back as they went in, names that could not are refused, and a failed save
 * must leave the old file as it was.
 */
#include "platform/core/IniFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using korvex::platform::IniFile;

namespace {

// Clears what an earlier run left under this name, so that a Load starts from a missing file. The
// folder is shared, so tests that may run at the same time need different names.
std::filesystem::path FreshFile(const char* name)
{
    const auto path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove(path);
    return path;
}

}  // namespace

TEST(IniFile, WritesAndReadsUtf8SectionsAndKeys)
{
    const auto path = FreshFile("korvex_ini_roundtrip.ini");
    IniFile out(path);
    out.Load();
    out.SetValue("编辑框", "编辑框_视频页数", "3");
    // Blanks at both ends, a second '=' and a '#' all belong to the value: a reader that trimmed,
    // split at the last '=' or cut at '#' would fail here.
    out.SetValue("编辑框", "编辑框_搜索关键词", "  美食=好 #引号 ");
    // An empty value is still stored: HasValue tells it from a key that was never set, which Value
    // alone cannot, as both read as "".
    out.SetValue("配置", "AppToken", "");
    ASSERT_TRUE(out.Save());

    IniFile in(path);
    in.Load();
    EXPECT_EQ(in.Value("编辑框", "编辑框_视频页数"), "3");
    EXPECT_EQ(in.Value("编辑框", "编辑框_搜索关键词"), "  美食=好 #引号 ");
    EXPECT_TRUE(in.HasValue("配置", "AppToken"));
    EXPECT_FALSE(in.HasValue("配置", "Missing"));
    // The key exists, but under another section, so a lookup has to match both names.
    EXPECT_EQ(in.Value("没有", "编辑框_视频页数"), "");
}

// What is read, saved and read again is what was read.
TEST(IniFile, ReadSavedAndReadAgainGivesTheSameValues)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::array<std::string, 3>> values;  // section, key, value as read
    };
    // The expected values must hold before and after a save. With two marks only the first is
    // dropped, so the second hides the header [a] and its k=v is in no section that can be asked
    // for. Were the remaining mark saved as the first bytes of the file, the next Load would drop
    // it too and a/k would suddenly appear. Blanks before a mark set the same trap if a save trims
    // them. In the first case k=2 under the empty name must not replace k=1 of section a.
    const std::vector<Case> cases = {
        {"empty section name", "[a]\nk=1\n[]\nk=2\n", {{"a", "k", "1"}}},
        {"CR before the line break", "[a]\nk=v\r\r\nj=w\r\n", {{"a", "k", "v"}, {"a", "j", "w"}}},
        {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBF[a]\nk=v\n[b]\nk=w\n", {{"b", "k", "w"}}},
        {"blanks before a mark", "  \xEF\xBB\xBF[a]\nk=v\n[b]\nk=w\n", {{"b", "k", "w"}}},
        {"one mark", "\xEF\xBB\xBF[a]\nk=v\n", {{"a", "k", "v"}}},
    };
    for (const Case& c : cases) {
        const auto path = FreshFile("korvex_ini_again.ini");
        // The unnamed stream closes at the end of the statement, so the text is on disk before
        // Load reads it.
        std::ofstream(path, std::ios::binary) << c.text;
        IniFile first(path);
        first.Load();
        ASSERT_TRUE(first.Save()) << c.name;
        IniFile again(path);
        again.Load();
        for (const auto& [section, key, value] : c.values) {
            EXPECT_EQ(first.Value(section, key), value) << c.name << " " << section << "/" << key;
            EXPECT_EQ(again.Value(section, key), value) << c.name << " " << section << "/" << key;
        }
        // Only the cases that expect section b first also demand that a/k is absent; for the
        // others the right-hand side is false and the check passes.
        EXPECT_FALSE(first.HasValue("a", "k") && c.values.front()[0] == "b") << c.name;
        EXPECT_FALSE(again.HasValue("a", "k") && c.values.front()[0] == "b") << c.name;
    }
}

TEST(IniFile, NamesTheFileCouldNotGiveBackAreRefused)
{
    const auto path = FreshFile("korvex_ini_refused.ini");
    IniFile file(path);
    file.Load();
    // Written as a line, each of these would be read as something else: "a=b" with the value v
    // gives a=b=v, whose key ends at the first '='; "[a]" looks like a header and ";a" like a
    // comment.
    for (const char* key : {"", "a=b", "[a]", ";a", "a\nb", "a\rb", " a", "a "})
        EXPECT_FALSE(file.SetValue("s", key, "v")) << key;
    for (const char* section : {"", "a\nb", " a"})
        EXPECT_FALSE(file.SetValue(section, "k", "v")) << section;
    // A bracket is harmless where it does not open the line, and so are brackets inside a section
    // name. A line break in a value is not refused but turned into a blank.
    EXPECT_TRUE(file.SetValue("s", "a[b", "v"));
    EXPECT_TRUE(file.SetValue("s [x]", "k", "line\nbreak"));
    ASSERT_TRUE(file.Save());
    IniFile again(path);
    again.Load();
    EXPECT_EQ(again.Value("s", "a[b"), "v");
    EXPECT_EQ(again.Value("s [x]", "k"), "line break");
    EXPECT_FALSE(again.HasValue("s", "a=b"));
}

TEST(IniFile, KeepsForeignLinesAndReplacesValuesInPlace)
{
    const auto path = FreshFile("korvex_ini_foreign.ini");
    {
        std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF; comment\r\n[编辑框]\r\nkey=old\r\nstray line\r\n[other]\r\nx=1\r\n";
    }
    IniFile ini(path);
    ini.Load();
    EXPECT_EQ(ini.Value("编辑框", "key"), "old");
    // CR and LF are replaced one by one, which is why the expected text has two blanks between
    // "new" and "line".
    ini.SetValue("编辑框", "key", "new\r\nline");
    ASSERT_TRUE(ini.Save());

    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The save drops the mark and writes plain LF, yet keeps the comment and the stray line where
    // they stood.
    EXPECT_EQ(text, "; comment\n[编辑框]\nkey=new  line\nstray line\n[other]\nx=1\n");
}

TEST(IniFile, MissingFileReadsEmptyAndUnwritableFolderFailsToSave)
{
    // Load must take a missing file as an empty one, and Save reports the missing folder through
    // its result.
    IniFile ini("/nonexistent-folder/korvex.ini");
    ini.Load();
    EXPECT_EQ(ini.Value("a", "b"), "");
    ini.SetValue("a", "b", "c");
    EXPECT_FALSE(ini.Save());
}

// Editors on other systems leave a byte-order mark; what follows it is the first line.
TEST(IniFile, AByteOrderMarkIsNotPartOfTheFirstLine)
{
    const auto path = FreshFile("korvex_ini_bom.ini");
    // The second text has no final line break, so an unfinished last line must count as well.
    const struct {
        const char* text;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"\xEF\xBB\xBF[编辑框]\r\n编辑框_视频页数=3\r\n", "编辑框", "编辑框_视频页数", "3"},
        {"\xEF\xBB\xBF[配置]\nDevToolsPort=9555", "配置", "DevToolsPort", "9555"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        IniFile ini(path);
        ini.Load();
        EXPECT_EQ(ini.Value(c.section, c.key), c.value);
    }
}

class IniFileSaving : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so nothing is written relative to
    // an empty path.
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }

    // Directory order is unspecified, so the names are sorted to compare with a fixed list. A
    // leftover temporary file would show up as an extra name.
    std::vector<std::string> Names(const std::filesystem::path& where) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(where))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string Read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    korvex::test::TempFolder folder;
};

TEST_F(IniFileSaving, KeepsTheModeOfTheFileItReplaces)
{
    const auto path = folder.Write("setsoft.ini", "[a]\nb=1\n");
    // chmod ignores the umask, whereas a newly created file does not: under the common umask 022 a
    // replacement would lose the group's write bit of 0664 unless Save sets the mode itself.
    for (const mode_t mode : {0600, 0640, 0664}) {
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        IniFile ini(path);
        ini.Load();
        // The value is the mode in decimal, 0600 giving "384", so each round writes different
        // text.
        ini.SetValue("a", "b", std::to_string(mode));
        ASSERT_TRUE(ini.Save());
        struct stat saved {};
        ASSERT_EQ(stat(path.c_str(), &saved), 0);
        // The mask strips the file type bits from st_mode.
        EXPECT_EQ(saved.st_mode & 07777, mode);
        EXPECT_EQ(Read(path), "[a]\nb=" + std::to_string(mode) + "\n");
    }
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"setsoft.ini"});
}

TEST_F(IniFileSaving, WritesThroughASymbolicLinkToItsTarget)
{
    const auto target = folder.Write("elsewhere/real.ini", "[a]\nb=1\n");
    std::filesystem::create_directories(folder.Path() / "data");
    const auto link = folder.Path() / "data" / "setsoft.ini";
    // The relative target counts from the link's own folder, data, not from the working directory.
    std::filesystem::create_symlink("../elsewhere/real.ini", link);

    IniFile ini(link);
    ini.Load();
    EXPECT_EQ(ini.Value("a", "b"), "1");
    ini.SetValue("a", "b", "2");
    ASSERT_TRUE(ini.Save());
    // A rename onto the link's path would have put a regular file in its place.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Read(target), "[a]\nb=2\n");
    EXPECT_EQ(Names(folder.Path() / "data"), std::vector<std::string>{"setsoft.ini"});
    EXPECT_EQ(Names(folder.Path() / "elsewhere"), std::vector<std::string>{"real.ini"});

    // A link to a file that does not exist yet gets it made.
    std::filesystem::remove(target);
    // There is no new Load: the values still held in memory are written.
    ASSERT_TRUE(ini.Save());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Read(target), "[a]\nb=2\n");
}

TEST_F(IniFileSaving, AFailedSaveLeavesTheOldFileAndNoTemporaryOne)
{
    // A write cut short: the process may write files of a few bytes only, as on a full disk.
    const auto path = folder.Write("setsoft.ini", "[a]\nb=1\n");
    {
        IniFile ini(path);
        ini.Load();
        // 4096 characters are far beyond the 16 bytes allowed below, so the write must stop
        // part-way.
        ini.SetValue("a", "b", std::string(4096, 'x'));
        struct sigaction ignore {};
        struct sigaction previousAction {};
        // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that
        // Save can report.
        ignore.sa_handler = SIG_IGN;
        ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previousAction), 0);
        rlimit previousLimit{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
        rlimit small = previousLimit;
        // Only the soft limit is lowered, as an unprivileged process could not raise a lowered
        // hard limit again.
        small.rlim_cur = 16;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is checked only after limit and signal are restored, so that a failure
        // message is not itself cut short by the limit.
        const bool saved = ini.Save();
        setrlimit(RLIMIT_FSIZE, &previousLimit);
        sigaction(SIGXFSZ, &previousAction, nullptr);
        EXPECT_FALSE(saved);
    }
    EXPECT_EQ(Read(path), "[a]\nb=1\n");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"setsoft.ini"});

    // The settings path names a folder: the write is made, the rename onto it fails.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    IniFile ini(path);
    ini.SetValue("a", "b", "c");
    EXPECT_FALSE(ini.Save());
    // The one name left is the folder itself, so the temporary file was removed after the failed
    // rename.
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"setsoft.ini"});
    EXPECT_TRUE(std::filesystem::is_directory(path));
}
