#include "platform/core/IniFile.h"

#include <gtest/gtest.h>

#include <fstream>

using korvex::platform::IniFile;

namespace {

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
    out.SetValue("编辑框", "编辑框_搜索关键词", "  美食=好 #引号 ");
    out.SetValue("配置", "AppToken", "");
    ASSERT_TRUE(out.Save());

    IniFile in(path);
    in.Load();
    EXPECT_EQ(in.Value("编辑框", "编辑框_视频页数"), "3");
    EXPECT_EQ(in.Value("编辑框", "编辑框_搜索关键词"), "  美食=好 #引号 ");
    EXPECT_TRUE(in.HasValue("配置", "AppToken"));
    EXPECT_FALSE(in.HasValue("配置", "Missing"));
    EXPECT_EQ(in.Value("没有", "编辑框_视频页数"), "");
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
    ini.SetValue("编辑框", "key", "new\r\nline");
    ASSERT_TRUE(ini.Save());

    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "; comment\n[编辑框]\nkey=new  line\nstray line\n[other]\nx=1\n");
}

TEST(IniFile, MissingFileReadsEmptyAndUnwritableFolderFailsToSave)
{
    IniFile ini("/nonexistent-folder/korvex.ini");
    ini.Load();
    EXPECT_EQ(ini.Value("a", "b"), "");
    ini.SetValue("a", "b", "c");
    EXPECT_FALSE(ini.Save());
}
