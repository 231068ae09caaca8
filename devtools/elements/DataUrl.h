#pragma once

#include "devtools/elements/ElementTypes.h"

#include <optional>
#include <string_view>

namespace korvex::devtools {

// Whether `url` is a base64 image data URL ("data:image/<type>[;parameters];base64,<data>").
bool IsImageDataUrl(std::string_view url);

// The decoded bytes of a base64 image data URL; empty for anything else.
ImageBytes ImageDataUrlBytes(std::string_view url);

}  // namespace korvex::devtools
