#include "dataservice/Utf8Text.h"


namespace korvex::dataservice {

Bytes TextToUtf8(std::string_view text)
{
    return ToBytes(ValidUtf8(text));
}

std::string Utf8ToText(const Bytes& bytes)
{
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return ValidUtf8(view.substr(0, view.find('\0')));
}

}  // namespace korvex::dataservice
