/*
 * Converts between the program's texts and outside bytes, passing each result through ValidUtf8.
 */
#include "dataservice/Utf8Text.h"

#include "dataservice/Charset.h"

namespace korvex::dataservice {

Bytes TextToUtf8(std::string_view text)
{
    return ToBytes(ValidUtf8(text));
}

std::string Utf8ToText(const Bytes& bytes)
{
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Without a NUL, find gives npos and substr keeps everything.
    return ValidUtf8(view.substr(0, view.find('\0')));
}

std::string Utf8OrGbkToText(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return ValidUtf8(bytes.substr(3));
    // Validation changes invalid input, so an unchanged result means the bytes were UTF-8 already.
    if (ValidUtf8(bytes) == bytes)
        return std::string(bytes);
    return ValidUtf8(BytesAsString(ConvertCharset(ToBytes(bytes), "GBK", "UTF-8")));
}

}  // namespace korvex::dataservice
