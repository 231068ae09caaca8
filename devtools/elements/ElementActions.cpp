/*
 * Changes page elements by running small scripts in the page. Each operation builds the JavaScript
 * that follows the element expression, has the element lookup put in front of it, and passes the
 * script to RunAction with the caller's context key. A true result therefore speaks of the script
 * having run, not of the page having reacted.
 */
#include "devtools/elements/ElementActions.h"

#include "devtools/elements/ElementScript.h"
#include "platform/core/Utf8Text.h"

#include <string>

namespace korvex::devtools {

bool SetElementValue(DevToolsPage& page, std::string_view value, std::string_view selector, int index,
                     std::string_view contextKey)
{
    // Assigning the property fires no input or change event; a page that listens for them needs
    // DispatchElementEvent afterwards.
    return RunAction(page, ElementScript(page, selector, index, ".value=" + platform::JsStringLiteral(value)), contextKey);
}

bool SetElementInnerText(DevToolsPage& page, std::string_view value, std::string_view selector, int index,
                         std::string_view contextKey)
{
    // Replaces all children of the element with plain text, so markup in the value shows up as
    // characters.
    return RunAction(page, ElementScript(page, selector, index, ".innerText=" + platform::JsStringLiteral(value)), contextKey);
}

bool SetElementInnerHtml(DevToolsPage& page, std::string_view value, std::string_view selector, int index,
                         std::string_view contextKey)
{
    // The value is parsed as HTML and replaces all children; script elements inserted this way do
    // not run.
    return RunAction(page, ElementScript(page, selector, index, ".innerHTML=" + platform::JsStringLiteral(value)), contextKey);
}

bool SetElementAttribute(DevToolsPage& page, std::string_view value, std::string_view name, std::string_view selector,
                         int index, std::string_view contextKey)
{
    // In the script the name comes before the value, the reverse of this function's parameters.
    // Both are string views, so swapped arguments would still compile.
    const std::string tail = ".setAttribute(" + platform::JsStringLiteral(name) + "," + platform::JsStringLiteral(value) + ")";
    return RunAction(page, ElementScript(page, selector, index, tail), contextKey);
}

bool RemoveElementAttribute(DevToolsPage& page, std::string_view name, std::string_view selector, int index,
                            std::string_view contextKey)
{
    // Removing an attribute the element does not have is no error in the DOM and still gives true.
    return RunAction(page, ElementScript(page, selector, index, ".removeAttribute(" + platform::JsStringLiteral(name) + ")"),
                     contextKey);
}

bool SetElementFocus(DevToolsPage& page, bool focus, std::string_view selector, int index, std::string_view contextKey)
{
    return RunAction(page, ElementScript(page, selector, index, focus ? ".focus()" : ".blur()"), contextKey);
}

bool ClickElement(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    // The DOM click needs no coordinates, so it reaches elements that are covered or scrolled out
    // of view; a disabled form control ignores it.
    return RunAction(page, ElementScript(page, selector, index, ".click()"), contextKey);
}

bool SetElementChecked(DevToolsPage& page, bool checked, std::string_view selector, int index,
                       std::string_view contextKey)
{
    // Sets the state without firing a click or change event.
    return RunAction(page, ElementScript(page, selector, index, checked ? ".checked=true" : ".checked=false"),
                     contextKey);
}

bool SelectElementOption(DevToolsPage& page, int optionIndex, std::string_view selector, int index,
                         std::string_view contextKey)
{
    // An index of 2 gives ".options[2].selected = true". An index outside the list yields
    // undefined, whose assignment throws and makes the result false. In a multiple select the
    // other options stay selected.
    const std::string tail = ".options[" + std::to_string(optionIndex) + "].selected = true";
    return RunAction(page, ElementScript(page, selector, index, tail), contextKey);
}

bool DispatchElementEvent(DevToolsPage& page, std::string_view eventType, std::string_view selector, int index,
                          std::string_view contextKey)
{
    // Two statements are needed here, so the script is put together from ElementRef instead of
    // ElementScript. "var" allows the same name to be declared again when the script runs a second
    // time in one context.
    const std::string body = "var tamrikevent =new Event(" + platform::JsStringLiteral(eventType) +
                             ", {\"bubbles\":true, \"cancelable\":false});\r\n" +
                             ElementRef(page.useXPath, selector, index) + ".dispatchEvent(tamrikevent);";
    return RunAction(page, WithPrelude(page.useXPath, body), contextKey);
}

}  // namespace korvex::devtools
