#pragma once

#include "devtools/page/DevToolsPage.h"

#include <string_view>

namespace korvex::devtools {

// Changing single elements (addressed as in ElementTexts.h). Values, attribute names and event
// types go into the page script as string literals, so any text, quotes and backslashes included,
// arrives unchanged. True when the script ran without throwing; false when the element is
// missing or the call failed. An exception thrown by the page's own event handlers during a click
// or a dispatched event does not count as a failure.

bool SetElementValue(DevToolsPage& page, std::string_view value, std::string_view selector, int index = 0,
                     std::string_view contextKey = {});
bool SetElementInnerText(DevToolsPage& page, std::string_view value, std::string_view selector, int index = 0,
                         std::string_view contextKey = {});
bool SetElementInnerHtml(DevToolsPage& page, std::string_view value, std::string_view selector, int index = 0,
                         std::string_view contextKey = {});
bool SetElementAttribute(DevToolsPage& page, std::string_view value, std::string_view name, std::string_view selector,
                         int index = 0, std::string_view contextKey = {});
bool RemoveElementAttribute(DevToolsPage& page, std::string_view name, std::string_view selector, int index = 0,
                            std::string_view contextKey = {});
// Focuses the element, or takes the focus away from it when `focus` is false.
bool SetElementFocus(DevToolsPage& page, bool focus, std::string_view selector, int index = 0,
                     std::string_view contextKey = {});
bool ClickElement(DevToolsPage& page, std::string_view selector, int index = 0, std::string_view contextKey = {});
bool SetElementChecked(DevToolsPage& page, bool checked, std::string_view selector, int index = 0,
                       std::string_view contextKey = {});
// Selects the option at `optionIndex` of a select element.
bool SelectElementOption(DevToolsPage& page, int optionIndex, std::string_view selector, int index = 0,
                         std::string_view contextKey = {});
// Dispatches a bubbling, not cancelable Event of `eventType` at the element.
bool DispatchElementEvent(DevToolsPage& page, std::string_view eventType, std::string_view selector, int index = 0,
                          std::string_view contextKey = {});

}  // namespace korvex::devtools
