/*
 * Checks the pure text parsers behind the element functions, with no browser involved. Tables of
 * cases go through the base64 decoder, the image data URL functions and the readers of number
 * pairs. Much of the weight is on refused input: the decoder returns no value, the URL reader
 * returns no bytes, and the pair readers return -1 twice.
 */
#include "devtools/elements/DataUrl.h"
#include "devtools/elements/ElementScript.h"
#include "platform/core/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvex::devtools {
namespace {

ImageBytes Bytes(std::string_view text)
{
    return ImageBytes(text.begin(), text.end());
}

// An empty optional means the decoder must refuse the text, which differs from an empty string,
// the valid result of decoding "".
struct DecodeCase {
    const char* base64;
    std::optional<std::string> bytes;
};

TEST(DataUrlTest, DecodesBase64)
{
    // "Zg==" and "Zh==" both start with the bits of "f"; the four bits after it are 0000 in the
    // first and 0001 in the second, which is why only the second is refused. The expected bytes of
    // "AP8A" need an explicit length because they begin with a zero byte.
    const DecodeCase cases[] = {
        {"", std::string()},
        {"Zg==", std::string("f")},
        {"Zm8=", std::string("fo")},
        {"Zm9v", std::string("foo")},
        {"Zm9vYg", std::string("foob")},  // padding left out
        {"Zm9v\r\nYmFy", std::string("foobar")},
        {"AP8A", std::string("\x00\xFF\x00", 3)},
        {"+/+/", std::string("\xFB\xFF\xBF")},
        {"Zm9v!", std::nullopt},
        {"Zg=a", std::nullopt},  // data after padding
        {"Z", std::nullopt},     // a lone sixth of a byte
        {"Zh==", std::nullopt},  // bits left over
        {"-_-_", std::nullopt},  // the URL alphabet is not this one
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.base64);
        const std::optional<ImageBytes> decoded = platform::Base64Decode(c.base64);
        // Must be an ASSERT: it ends the test on a mismatch, so the dereference below never meets
        // an empty optional.
        ASSERT_EQ(decoded.has_value(), c.bytes.has_value());
        if (c.bytes) {
            EXPECT_EQ(*decoded, Bytes(*c.bytes));
        }
    }
}

struct UrlCase {
    const char* url;
    const char* bytes;  // null: not an image data URL
};

TEST(DataUrlTest, ImageDataUrls)
{
    const UrlCase cases[] = {
        {"data:image/png;base64,Zm9v", "foo"},
        {"data:image/jpeg;base64,Zm9v", "foo"},
        {"data:image/svg+xml;base64,Zm9v", "foo"},
        {"data:image/png;name=a.png;base64,Zm9v", "foo"},
        {"data:image/png;base64,", ""},
        {"data:image/png;base64,Zm9v!", ""},  // broken data
        {"data:,", nullptr},
        {"data:text/plain;base64,Zm9v", nullptr},
        {"data:image/png,foo", nullptr},
        {"http://127.0.0.1/a.png?x=data:image/png;base64,Zm9v", nullptr},
        {"", nullptr},
    };
    // The two functions judge different things. IsImageDataUrl accepts
    // "data:image/png;base64,Zm9v!" by its header, while ImageDataUrlBytes returns nothing for it
    // because the data doesn't decode.
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsImageDataUrl(c.url), c.bytes != nullptr);
        EXPECT_EQ(ImageDataUrlBytes(c.url), Bytes(c.bytes == nullptr ? "" : c.bytes));
    }
}

struct PairCase {
    const char* text;
    int first;
    int second;
    double x;
    double y;
};

TEST(ElementPairTest, ReadsTwoNumbers)
{
    // Integers drop the fraction toward zero, so -20.5 becomes -20, and 1e12 is held at the
    // largest int. One bad part spoils the whole pair: "a,2" gives -1 for both numbers, not -1 and
    // 2.
    const PairCase cases[] = {
        {"10,20", 10, 20, 10.0, 20.0},
        {"10.75,-20.5", 10, -20, 10.75, -20.5},
        {"0,0", 0, 0, 0.0, 0.0},
        {"", -1, -1, -1.0, -1.0},
        {"5", -1, -1, -1.0, -1.0},
        {"1,2,3", -1, -1, -1.0, -1.0},
        {"a,2", -1, -1, -1.0, -1.0},
        {"NaN,2", -1, -1, -1.0, -1.0},
        {"1e12,2", 2147483647, 2, 1e12, 2.0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ElementPair pair = ParseIntPair(c.text);
        EXPECT_EQ(pair.first, c.first);
        EXPECT_EQ(pair.second, c.second);
        const ElementPoint point = ParsePoint(c.text);
        // Exact comparison works because each expected value, such as 10.75, has an exact binary
        // form.
        EXPECT_EQ(point.x, c.x);
        EXPECT_EQ(point.y, c.y);
    }
}

}  // namespace
}  // namespace korvex::devtools
