#pragma once

#include "devtools/page/DevToolsPage.h"

#include <string>
#include <string_view>

namespace korvex::devtools {

// Reading single elements of a page, or of one of its frames, by CSS selector or XPath expression.
// An element is the index-th match (0-based, document order) of the selector; an empty contextKey
// means the page's main document. The page's useXPath field picks the mode when an operation runs.
// Texts come back empty, booleans false and numbers -1 when the element is missing, the script
// throws or the call fails; nothing retries or waits for the element to appear.

// Switches the page between CSS selectors (true) and XPath expressions (false).
void UseCssSelectors(DevToolsPage& page, bool useCss);

std::string GetElementHtml(DevToolsPage& page, std::string_view selector, int index = 0,
                           std::string_view contextKey = {});
std::string GetElementInnerText(DevToolsPage& page, std::string_view selector, int index = 0,
                                std::string_view contextKey = {});
std::string GetElementOuterHtml(DevToolsPage& page, std::string_view selector, int index = 0,
                                std::string_view contextKey = {});
std::string GetElementOuterText(DevToolsPage& page, std::string_view selector, int index = 0,
                                std::string_view contextKey = {});
std::string GetElementValue(DevToolsPage& page, std::string_view selector, int index = 0,
                            std::string_view contextKey = {});
std::string GetElementAttribute(DevToolsPage& page, std::string_view name, std::string_view selector, int index = 0,
                                std::string_view contextKey = {});

// The outer HTML and outer text of the document's root element, in either mode.
std::string GetDocumentHtml(DevToolsPage& page, std::string_view contextKey = {});
std::string GetDocumentText(DevToolsPage& page, std::string_view contextKey = {});

bool IsElementChecked(DevToolsPage& page, std::string_view selector, int index = 0, std::string_view contextKey = {});
bool IsElementFocused(DevToolsPage& page, std::string_view selector, int index = 0, std::string_view contextKey = {});
bool IsImageComplete(DevToolsPage& page, std::string_view selector, int index = 0, std::string_view contextKey = {});
// The selectedIndex of a select element; -1 on failure.
int GetSelectedIndex(DevToolsPage& page, std::string_view selector, int index = 0, std::string_view contextKey = {});

// The number of matches; -1 when the selector is invalid or the call fails.
int CountElements(DevToolsPage& page, std::string_view selector, std::string_view contextKey = {});
// True when the selector has a match at `index`.
bool ElementExists(DevToolsPage& page, std::string_view selector, int index = 0, std::string_view contextKey = {});

}  // namespace korvex::devtools
