#include "devtools/elements/DataUrl.h"

#include <array>
#include <cstdint>
#include <utility>

namespace korvex::devtools {

namespace {

constexpr std::string_view kImagePrefix = "data:image/";
constexpr std::string_view kBase64Marker = ";base64";

constexpr std::array<std::int8_t, 256> MakeDecodeTable()
{
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr std::array<std::int8_t, 256> kDecodeTable = MakeDecodeTable();

bool IsBlank(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

}  // namespace

std::optional<ImageBytes> DecodeBase64(std::string_view text)
{
    ImageBytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int bitCount = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (IsBlank(c))
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const std::int8_t value = kDecodeTable[static_cast<unsigned char>(c)];
        if (value < 0 || padding > 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> bitCount));
            bits &= (1u << bitCount) - 1;
        }
    }
    // A lone sixth of a byte, or bits left over that are not zero, is not base64.
    if (bitCount >= 6 || bits != 0 || padding > 2)
        return std::nullopt;
    return bytes;
}

bool IsImageDataUrl(std::string_view url)
{
    const std::size_t comma = url.find(',');
    if (comma == std::string_view::npos || !url.starts_with(kImagePrefix))
        return false;
    return url.substr(0, comma).ends_with(kBase64Marker);
}

ImageBytes ImageDataUrlBytes(std::string_view url)
{
    if (!IsImageDataUrl(url))
        return {};
    std::optional<ImageBytes> bytes = DecodeBase64(url.substr(url.find(',') + 1));
    return bytes ? std::move(*bytes) : ImageBytes{};
}

}  // namespace korvex::devtools
