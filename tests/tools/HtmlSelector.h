#pragma once

#include <optional>
#include <string>

namespace korvex::sampleservice::testing {

// The inner HTML of the first element that matches `selector`, in document order, as a browser's
// querySelector finds it. Enough for well-formed pages and selectors made of tag, #id and .class
// parts joined by the child combinator ">"; nullopt when nothing matches.
std::optional<std::string> FirstMatchInnerHtml(const std::string& html, const std::string& selector);

}  // namespace korvex::sampleservice::testing
