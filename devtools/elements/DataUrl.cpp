/*
 * Recognizes base64 image data URLs by their header, the part before the first comma, and decodes
 * what follows it.
 */
#include "devtools/elements/DataUrl.h"

#include "platform/core/Base64.h"

#include <array>
#include <cstdint>
#include <utility>

namespace korvex::devtools {

namespace {

constexpr std::string_view kImagePrefix = "data:image/";
constexpr std::string_view kBase64Marker = ";base64";

}  // namespace

bool IsImageDataUrl(std::string_view url)
{
    const std::size_t comma = url.find(',');
    if (comma == std::string_view::npos || !url.starts_with(kImagePrefix))
        return false;
    // The marker must end the header: "data:image/png;base64,AAAA" passes, while
    // "data:image/svg+xml,x;base64" fails because its marker lies in the data.
    return url.substr(0, comma).ends_with(kBase64Marker);
}

ImageBytes ImageDataUrlBytes(std::string_view url)
{
    if (!IsImageDataUrl(url))
        return {};
    std::optional<ImageBytes> bytes = platform::Base64Decode(url.substr(url.find(',') + 1));
    // Data that does not decode gives the same empty result as a wrong URL.
    return bytes ? std::move(*bytes) : ImageBytes{};
}

}  // namespace korvex::devtools
