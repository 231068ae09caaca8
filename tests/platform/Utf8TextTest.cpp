/*
 * Compares two text conversions byte for byte with tables of examples: replacing ill-formed UTF-8,
 * and quoting text as a JavaScript string literal, where bad bytes come out replaced as well. The
 * tables hold std::string so that a NUL inside the input counts as data.
 */
#include "platform/core/Utf8Text.h"

#include <gtest/gtest.h>

namespace korvex::platform {
namespace {

// E4 B8 is a proper start cut short and gives one U+FFFD (EF BF BD). In ED A0 80 the second byte
// may not follow ED, so the three bytes give three replacements.
TEST(ValidUtf8Test, ReplacesEachIllFormedSequence)
{
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"plain", "plain"},
        {"\xE4\xB8\xAD\xF0\x9F\x98\x80", "\xE4\xB8\xAD\xF0\x9F\x98\x80"},  // CJK and an emoji stay
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE4\xB8", "\xEF\xBF\xBD"},                          // a cut sequence is one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // no surrogates
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // no overlong forms
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidUtf8(c.input), c.expected) << c.input;
}

// U+2028 and U+2029 are escaped because older JavaScript takes them as line ends inside a literal.
// The explicit length 6 keeps the NUL and the two bytes after it.
TEST(JsStringLiteralTest, NothingEndsTheLiteral)
{
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", R"("")"},
        {"it's", R"("it's")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\path)", R"("C:\\path")"},
        {"a\nb\r\tc", R"("a\nb\r\tc")"},
        {std::string("nul\0x\x1f", 6), R"("nul\u0000x\u001f")"},
        {"\xE2\x80\xA8|\xE2\x80\xA9", R"("\u2028|\u2029")"},
        {"\xE4\xB8\xAD", "\"\xE4\xB8\xAD\""},
        {"</script>", R"("</script>")"},
        {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsStringLiteral(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace korvex::platform
