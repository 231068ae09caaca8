// Character-set conversion: any bytes between UTF-8 and GBK, both ways, and a round trip of what
// GBK can hold gives the same UTF-8 again.
#include "dataservice/Charset.h"

#include <algorithm>
#include <cstdlib>

using namespace korvex::dataservice;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes bytes(data, data + size);
    const Bytes asGbk = ConvertCharset(bytes, "UTF-8", "GBK");
    const Bytes fromGbk = ConvertCharset(bytes, "GBK", "UTF-8");
    // What came out of GBK is valid UTF-8 that GBK holds, unless it needed the replacement mark.
    const Bytes back = ConvertCharset(ConvertCharset(fromGbk, "UTF-8", "GBK"), "GBK", "UTF-8");
    static const Bytes kReplacement = {0xEF, 0xBF, 0xBD};
    const bool replaced = std::search(fromGbk.begin(), fromGbk.end(), kReplacement.begin(), kReplacement.end()) != fromGbk.end();
    if (!replaced && back != fromGbk)
        std::abort();
    ConvertCharset(asGbk, "GBK", "UTF-8", std::size_t{3});
    return 0;
}
