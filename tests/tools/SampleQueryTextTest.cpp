/*
 * Checks the two steps that turn a request target into a search keyword: ParseQuery splits and
 * percent-decodes the parameters, and DecodeKeyword turns the keyword parameter back into text.
 * Fixed pairs stand beside round trips through the fixture's EncodeKeyword.
 */
#include "tools/sampleservice/QueryText.h"

#include "tests/tools/SampleServiceFixture.h"

#include <gtest/gtest.h>

namespace korvex::sampleservice {
namespace {

TEST(SampleQueryText, DecodesTheClientsKeywordParameter)
{
    const struct {
        const char* parameter;
        const char* keyword;
    } cases[] = {
        {"YWJj", "abc"},
        {"JUU3JUJFJThFJUU5JUEzJTlG", "美食"},
        {"YSUyQmI=", "a+b"},
        {"YSUyQmI", "a+b"},
        {"", ""},
        {"not base64!", "not base64!"},
    };
    // Missing padding is accepted, and text that is not base64 comes back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(DecodeKeyword(c.parameter), c.keyword) << c.parameter;
    for (const char* keyword : {"杭州西湖", "😀 \"x\" 'y' \\", "++//=="})
        EXPECT_EQ(DecodeKeyword(testing::EncodeKeyword(keyword)), keyword);
}

TEST(SampleQueryText, KeepsPlusAndEqualsInRawQueryValues)
{
    // A plus sign stays a plus sign, and only the first equals sign ends the name, otherwise
    // base64 values would be damaged. %41 becomes A, while %zz stays because z is no hex digit.
    const auto params = ParseQuery("/api.php?type=search&keyword=ab+c/d==&cursor=&flag&x=%41%zz");
    EXPECT_EQ(params.at("type"), "search");
    EXPECT_EQ(params.at("keyword"), "ab+c/d==");
    EXPECT_EQ(params.at("cursor"), "");
    EXPECT_EQ(params.at("flag"), "");
    EXPECT_EQ(params.at("x"), "A%zz");
    EXPECT_TRUE(ParseQuery("/api.php").empty());
}

}  // namespace
}  // namespace korvex::sampleservice
