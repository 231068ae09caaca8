// The files the user hands the program, as their editors write them: UTF-8 or GBK, also GBK whose
// bytes happen to be valid UTF-8.
#include "app/engine/UserTextFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace korvex::engine {
namespace {

struct FileCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(UserTextFile, EachFileIsReadInTheCharsetItWasWrittenIn)
{
    const FileCase cases[] = {
        {"ids", "7001\r\n7002", {"7001", "7002"}},
        {"GBK that is not UTF-8", "\xC3\xC0\xCA\xB3\n", {"美食"}},
        {"GBK 小 (D0 A1), valid UTF-8 too", "\xD0\xA1\r\n", {"小"}},
        {"GBK 小说 among ids, valid UTF-8 too", "7001\r\n\xD0\xA1\xCB\xB5\r\n7002\r\n", {"7001", "小说", "7002"}},
        {"UTF-8 Chinese", "美食\n小说\n", {"美食", "小说"}},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF小\n", {"小"}},
        {"UTF-8 emoji", "美食🍜\n", {"美食🍜"}},
        {"UTF-8 Cyrillic", "Привет мир\n", {"Привет мир"}},
        {"UTF-8 mixed, 1 Chinese character", "С小\n", {"С小"}},
    };
    test::TempFolder folder;
    for (const FileCase& c : cases) {
        const auto path = folder.Path() / "ids.txt";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const auto lines = ReadUserTextLines(path);
        ASSERT_TRUE(lines.has_value()) << c.what;
        EXPECT_EQ(*lines, c.lines) << c.what;
    }
}

}  // namespace
}  // namespace korvex::engine
