/*
 * Checks the text helpers that stand between C++ strings and the script engine: repairing UTF-8,
 * quoting a text as a script literal and replacing substrings. The literals are tested by
 * evaluating them in a real engine, not by comparing them with an expected spelling.
 */
#include "json/scriptjson/ScriptEngine.h"
#include "json/scriptjson/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvex::json {
namespace {

TEST(Utf8Text, RepairsWhatIsNotUtf8) {
    const std::string replacement = "\xEF\xBF\xBD";
    // The number of replacements depends on the damage. A lone surrogate half is three bytes but
    // gives one U+FFFD, while a cut-off, overlong or out-of-range sequence gives one for each
    // byte, so E4 B8 becomes two.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"中文 \xF0\x9F\x98\x80", "中文 \xF0\x9F\x98\x80"},
        // A surrogate pair in CESU-8 becomes the one 4-byte sequence.
        {"\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"},
        {"a\xED\xA0\xBDz", "a" + replacement + "z"},
        {"\xED\xB8\x80\xED\xA0\xBD", replacement + replacement},
        {"\xFF", replacement},
        {"\xC3", replacement},
        {"ab\xE4\xB8", "ab" + replacement + replacement},
        {"\xC0\xAF", replacement + replacement},           // overlong
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // beyond U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(ToValidUtf8(input), expected);
        // Clean means exactly that the repair would change nothing.
        EXPECT_EQ(IsCleanUtf8(input), input == expected);
    }
}

// A literal is only right if the engine reads it back as the very same text.
TEST(Utf8Text, StringLiteralsEvaluateToTheirText) {
    ScriptEngine engine("da", "{}");
    const std::vector<std::string> texts = {
        "",
        "\"",
        "\\",
        "'",
        "\");throw 1;//",
        "</script>",
        "\r\n\t\b\f\v\x01\x1F\x7F",
        "\xE2\x80\xA8\xE2\x80\xA9",
        "中文\xF0\x9F\x98\x80",
        std::string("\0", 1),
    };
    for (const std::string& text : texts) {
        const std::string literal = JsStringLiteral(text);
        EXPECT_EQ(engine.EvalText(literal), text) << literal;
        // The length is a number, and EvalText gives a value only for texts.
        EXPECT_EQ(engine.EvalText(literal + ".length"), std::nullopt);
    }
}

TEST(Utf8Text, ReplaceAll) {
    EXPECT_EQ(ReplaceAll("a\\b\\", "\\", "/"), "a/b/");
    // An empty search text matches nothing and leaves the input as it is.
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAll("", "a", "b"), "");
    // Matches are taken from the left and do not overlap: the first two letters become b and the
    // third has no partner.
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
}

}  // namespace
}  // namespace korvex::json
