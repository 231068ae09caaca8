/*
 * Checks how text splits into lines and a command line into arguments, comparing whole vectors so
 * that a missing or extra empty item shows.
 */
#include "platform/core/AppConfig.h"
#include "platform/core/TextLines.h"

#include <gtest/gtest.h>

using korvex::platform::SplitArguments;
using korvex::platform::SplitLines;
using Lines = std::vector<std::string>;

// A final break closes its line and opens no new one: "a\n" gives one line and "\r\n" one empty
// line. A CR without LF stays in the text.
TEST(SplitLines, BreaksAtCrLfAndLoneLf)
{
    const struct {
        const char* text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n", {"a"}},
        {"a\n", {"a"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\rb", {"a\rb"}},
        {"美食\r\n旅游\n", {"美食", "旅游"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(SplitArguments, BlanksSeparateAndQuotesGroup)
{
    EXPECT_EQ(SplitArguments(""), Lines{});
    EXPECT_EQ(SplitArguments("--headless=new  --disable-gpu"), (Lines{"--headless=new", "--disable-gpu"}));
    // The quotes are dropped, and an empty pair still counts as an argument.
    EXPECT_EQ(SplitArguments("--a=\"x y\" \"\""), (Lines{"--a=x y", ""}));
}
