/*
 * Settles UTF-8 against GBK by going from strong evidence to weak: the mark, strict validity, the
 * detector, and last a count of Chinese and other characters in both readings. UserTextToUtf8
 * drives the steps and returns UTF-8 on each path. The helpers keep no state between calls.
 */
#include "app/engine/UserTextCharset.h"

#include "dataservice/Charset.h"
#include "platform/core/Utf8Text.h"

#include <uchardet.h>

#include <memory>
#include <string>
#include <type_traits>

namespace korvex::engine {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

enum class Verdict { Utf8, Chinese, Unsure };

Verdict DetectorVerdict(std::string_view bytes)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                                                 uchardet_delete);
    // A detector that cannot be created or refuses the data gives Unsure, like a charset not named
    // below, so the decision falls to the counts.
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0)
        return Verdict::Unsure;
    uchardet_data_end(detector.get());
    const std::string_view charset = uchardet_get_charset(detector.get());
    if (charset == "UTF-8")
        return Verdict::Utf8;
    if (charset == "GB18030" || charset == "GB2312" || charset == "GBK")
        return Verdict::Chinese;
    return Verdict::Unsure;
}

// Han characters, CJK punctuation and the full-width forms: what a Chinese text holds beyond ASCII.
bool IsChinese(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3134F);
}

struct NonAscii {
    int chinese = 0;
    int other = 0;
};

NonAscii CountNonAscii(std::string_view utf8)
{
    NonAscii count;
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        const std::size_t length = platform::DecodeUtf8Sequence(utf8, at, c);
        // A byte that does not decode counts as other and is stepped over alone, so the loop moves
        // on.
        if (length == 0) {
            ++count.other;
            ++at;
            continue;
        }
        if (c >= 0x80)
            ++(IsChinese(c) ? count.chinese : count.other);
        at += length;
    }
    return count;
}

std::string GbkToUtf8(std::string_view bytes)
{
    return platform::ValidUtf8(dataservice::BytesAsString(
        dataservice::ConvertCharset(dataservice::ToBytes(bytes), "GBK", "UTF-8")));
}

}  // namespace

std::string UserTextToUtf8(std::string_view bytes)
{
    if (bytes.starts_with(kByteOrderMark))
        return platform::ValidUtf8(bytes.substr(kByteOrderMark.size()));
    // ValidUtf8 giving back different bytes is the test for invalid UTF-8.
    if (platform::ValidUtf8(bytes) != bytes)
        return GbkToUtf8(bytes);
    const NonAscii asUtf8 = CountNonAscii(bytes);
    if (asUtf8.chinese + asUtf8.other == 0)
        return std::string(bytes);
    const Verdict verdict = DetectorVerdict(bytes);
    if (verdict == Verdict::Utf8)
        return std::string(bytes);
    std::string gbk = GbkToUtf8(bytes);
    // A replacement character in the GBK reading rules GBK out, even when the detector named a
    // Chinese charset.
    if (gbk.find(kReplacement) != std::string::npos)
        return std::string(bytes);
    if (verdict == Verdict::Chinese)
        return gbk;
    const NonAscii asGbk = CountNonAscii(gbk);
    // For D0 A1 the UTF-8 reading counts 0 Chinese and 1 other, the GBK reading 1 Chinese and 0
    // other, so GBK wins.
    return asGbk.other == 0 && asUtf8.chinese == 0 ? gbk : std::string(bytes);
}

}  // namespace korvex::engine
