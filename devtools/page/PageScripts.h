#pragma once

#include <string_view>

namespace korvex::devtools {

// Marks the document being left, so that the readiness test can tell it from the next one.
inline constexpr std::string_view kMarkStaleDocumentScript = "var tamrikzhuanyongbiaozhi='old';";

// The readyState, followed by the marker's value while the marked document still answers.
inline constexpr std::string_view kReadyStateScript =
    "if(typeof tamrikzhuanyongbiaozhi != \"undefined\" ? true : false){\n\n"
    "document.readyState+tamrikzhuanyongbiaozhi;\n}else{\ndocument.readyState;\n}";

inline constexpr std::string_view kDocumentReadyState = "document.readyState";

}  // namespace korvex::devtools
