/*
 * Fixes, byte for byte, how text is encoded for requests and how bytes from outside become valid
 * text. The cases centre on the edges: NUL bytes, truncated or ill-formed sequences, characters
 * the target charset lacks, and empty input. Expected values are mostly written as raw bytes, so
 * they do not depend on the functions under test. None of the tests share state, so they can run
 * in any order.
 */
#include "dataservice/Charset.h"
#include "dataservice/Encoding.h"
#include "dataservice/Utf8Text.h"

#include <gtest/gtest.h>

namespace korvex::dataservice {
namespace {

TEST(Encoding, UrlEncode)
{
    // A space becomes "+" under either flag, and NUL is dropped. Without keepUnreserved even
    // letters are escaped, so "a b~" gives "%61+%62%7E"; with it, letters, digits and '()*-._
    // stay, but "~" is still escaped.
    struct Case {
        std::string text;
        bool keepUnreserved;
        bool asUtf8;
        const char* encoded;
    };
    const Case cases[] = {
        {"a b~", true, false, "a+b%7E"},
        {"a b~", false, false, "%61+%62%7E"},
        {"", true, true, ""},
        {"'()*-._09AZaz", true, false, "'()*-._09AZaz"},
        {"!/?&=+%", true, false, "%21%2F%3F%26%3D%2B%25"},
        {"\xE7\xBE\x8E\xE9\xA3\x9F", true, true, "%E7%BE%8E%E9%A3%9F"},
        {"\xE7\xBE\x8E\xE9\xA3\x9F", true, false, "%E7%BE%8E%E9%A3%9F"},
        {"a+b", true, true, "a%2Bb"},
        {std::string("a\0b", 3), true, false, "ab"},
        // Without asUtf8 the text's own bytes go out; with it, the validated UTF-8 form.
        {"\xFF", true, false, "%FF"},
        {"\xFF", true, true, "%EF%BF%BD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UrlEncode(c.text, c.keepUnreserved, c.asUtf8), c.encoded);
    }
}

TEST(Encoding, Base64TestVectors)
{
    // The lengths from 0 to 6 cover each padding case: one byte left over gives "==", two give
    // "=". "f" is 0x66, whose bits split into 25 and 32, hence "Zg==". The FF and FB rows reach
    // "+" and "/", the last two characters of the standard alphabet.
    const struct {
        Bytes bytes;
        const char* encoded;
    } cases[] = {
        {ToBytes(""), ""},
        {ToBytes("f"), "Zg=="},
        {ToBytes("fo"), "Zm8="},
        {ToBytes("foo"), "Zm9v"},
        {ToBytes("foob"), "Zm9vYg=="},
        {ToBytes("fooba"), "Zm9vYmE="},
        {ToBytes("foobar"), "Zm9vYmFy"},
        {Bytes{0xFF, 0xFE, 0xFD}, "//79"},
        {Bytes{0xFB, 0xFF}, "+/8="},
        {Bytes{0x00}, "AA=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(Base64Encode(c.bytes), c.encoded);
    }
}

TEST(Encoding, ValidUtf8ReplacesIllFormedSequences)
{
    const std::string fffd = "\xEF\xBF\xBD";
    // Bytes that can never start or continue a valid character are replaced one by one: the
    // overlong C0 AF gives two marks, the surrogate ED A0 80 three, and F4 90 80 80, beyond
    // U+10FFFF, four. A valid beginning that is cut off, as in E7 BE, gives a single mark. NUL is
    // kept here.
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"plain ascii", "plain ascii"},
        {"\xE7\xBE\x8E\xE9\xA3\x9F \xF0\x9F\x98\x80", "\xE7\xBE\x8E\xE9\xA3\x9F \xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a" + fffd + "b"},
        {"\xC0\xAF", fffd + fffd},
        {"\xED\xA0\x80", fffd + fffd + fffd},
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"a\xE7\xBE", "a" + fffd},
        {"a\xE7\xBE" "b", "a" + fffd + "b"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ValidUtf8(c.bytes), c.text);
    }
}

TEST(Encoding, TextConversionsAtTheBoundary)
{
    EXPECT_EQ(TextToUtf8(""), Bytes{});
    EXPECT_EQ(TextToUtf8("\xE7\xBE\x8E"), ToBytes("\xE7\xBE\x8E"));
    // Unlike ValidUtf8, this conversion ends the text at the first NUL.
    EXPECT_EQ(Utf8ToText(ToBytes(std::string("ab\0cd", 5))), "ab");
    EXPECT_EQ(Utf8ToText(ToBytes("x\xFF")), "x\xEF\xBF\xBD");
}

TEST(Encoding, OutsideBytesAreUtf8WhenTheyCanBeElseGbk)
{
    EXPECT_EQ(Utf8OrGbkToText("7001"), "7001");
    EXPECT_EQ(Utf8OrGbkToText("美食🍜"), "美食🍜");
    // A leading UTF-8 byte-order mark is removed and does not become part of the text.
    EXPECT_EQ(Utf8OrGbkToText("\xEF\xBB\xBF" "美食"), "美食");
    // These bytes are not valid UTF-8 as a whole, so all of them are read as GBK.
    EXPECT_EQ(Utf8OrGbkToText("\xC3\xC0\xCA\xB3"), "美食");
    EXPECT_EQ(Utf8OrGbkToText(""), "");
}

TEST(Charset, ConvertsBetweenUtf8AndGbk)
{
    const Bytes utf8 = ToBytes("\xE7\xBE\x8E\xE9\xA3\x9F A");
    const Bytes gbk = ToBytes("\xC3\xC0\xCA\xB3 A");
    EXPECT_EQ(ConvertCharset(utf8, "UTF-8", "GBK"), gbk);
    EXPECT_EQ(ConvertCharset(gbk, "GBK", "UTF-8"), utf8);
    // Empty names mean UTF-8 to GBK.
    EXPECT_EQ(ConvertCharset(utf8, "", ""), gbk);
    // Charset names are accepted in lower case too.
    EXPECT_EQ(ConvertCharset(utf8, "utf-8", "gbk"), gbk);
}

TEST(Charset, SubstitutesWhatCannotBeConverted)
{
    // Substitution works per character, not per byte: the four bytes of the emoji become one "?".
    // The byte FF becomes U+FFFD when the target is UTF-8, but GBK cannot hold that, so it ends as
    // "?" there. Converting UTF-8 to UTF-8 therefore repairs ill-formed input.
    const struct {
        std::string input;
        const char* from;
        const char* to;
        std::string output;
    } cases[] = {
        // An emoji has no GBK form; neither has U+FFFD.
        {"a\xF0\x9F\x98\x80" "b", "UTF-8", "GBK", "a?b"},
        {"a\xFF" "b", "UTF-8", "GBK", "a?b"},
        {"a\xFF" "b", "UTF-8", "UTF-8", "a\xEF\xBF\xBD" "b"},
        {"a\xE7\xBE", "UTF-8", "UTF-8", "a\xEF\xBF\xBD"},
        {"\xF0\x9F\x98\x80", "UTF-8", "UTF-8", "\xF0\x9F\x98\x80"},
        // A GBK lead byte without its trail byte.
        {"A\xC3", "GBK", "UTF-8", "A\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ConvertCharset(ToBytes(c.input), c.from, c.to), ToBytes(c.output));
    }
}

TEST(Charset, SkipDropsLeadingBytes)
{
    // iconv's UTF-16 starts with a byte-order mark, which skip steps over.
    EXPECT_EQ(ConvertCharset(ToBytes("AB"), "UTF-8", "UTF-16"), (Bytes{0xFF, 0xFE, 'A', 0, 'B', 0}));
    // skip counts bytes of the output, not of the input: skipping 2 input bytes would leave
    // nothing of "AB".
    EXPECT_EQ(ConvertCharset(ToBytes("AB"), "UTF-8", "UTF-16", 2), (Bytes{'A', 0, 'B', 0}));
    // A skip beyond the 2 bytes of output gives an empty result, not an error.
    EXPECT_EQ(ConvertCharset(ToBytes("AB"), "UTF-8", "UTF-8", 10), Bytes{});
}

TEST(Charset, UnknownCharsetOrEmptyInputGivesEmptyBytes)
{
    // An unknown name on either side gives the same empty result as empty input, so a caller
    // cannot tell the two apart by the bytes alone.
    EXPECT_EQ(ConvertCharset(ToBytes("abc"), "NO-SUCH-CHARSET", "UTF-8"), Bytes{});
    EXPECT_EQ(ConvertCharset(ToBytes("abc"), "UTF-8", "NO-SUCH-CHARSET"), Bytes{});
    EXPECT_EQ(ConvertCharset(Bytes{}, "UTF-8", "GBK"), Bytes{});
}

TEST(Charset, LongInputCrossesChunkBoundaries)
{
    std::string utf8;
    std::string gbk;
    // Each round adds 4 bytes of UTF-8 and 3 of GBK, 80000 and 60000 in all. As 3 divides no power
    // of two, a buffer of such a size does not end evenly between the GBK units, and a character
    // split there must be carried over whole.
    for (int i = 0; i < 20000; ++i) {
        utf8 += "\xE7\xBE\x8E" "x";
        gbk += "\xC3\xC0" "x";
    }
    EXPECT_EQ(ConvertCharset(ToBytes(utf8), "UTF-8", "GBK"), ToBytes(gbk));
    EXPECT_EQ(ConvertCharset(ToBytes(gbk), "GBK", "UTF-8"), ToBytes(utf8));
}

}  // namespace
}  // namespace korvex::dataservice
