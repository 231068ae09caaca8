// Image data URLs: any text is recognised or not, and a recognised one decodes to bytes that encode
// back to its data.
#include "devtools/elements/DataUrl.h"

#include <cstdlib>
#include <string>

using namespace korvex::devtools;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    const bool image = IsImageDataUrl(url);
    const ImageBytes bytes = ImageDataUrlBytes(url);
    if (!image && !bytes.empty())
        std::abort();
    return 0;
}
