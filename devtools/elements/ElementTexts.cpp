/*
 * Reads texts, attributes, states and counts of page elements by running one short script per
 * question. Each element reader appends a property or comparison to the element expression and
 * hands the script to the Run function of the wanted kind, which also settles what a failure
 * returns. The selector mode is kept on the page, so it must be set before the call it is meant
 * for.
 */
#include "devtools/elements/ElementTexts.h"

#include "devtools/elements/ElementScript.h"
#include "platform/core/Utf8Text.h"

namespace korvex::devtools {

namespace {

// Plain CSS whatever the page's mode, so the document readers need no XPath prelude.
constexpr std::string_view kRootElement = "document.querySelectorAll(\"html\")[0]";

}  // namespace

// Affects every later selector on this page until it is switched again; scripts already run are
// untouched.
void UseCssSelectors(DevToolsPage& page, bool useCss)
{
    page.useXPath = !useCss;
}

std::string GetElementHtml(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    return RunText(page, ElementScript(page, selector, index, ".innerHTML"), contextKey);
}

std::string GetElementInnerText(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    return RunText(page, ElementScript(page, selector, index, ".innerText"), contextKey);
}

std::string GetElementOuterHtml(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    return RunText(page, ElementScript(page, selector, index, ".outerHTML"), contextKey);
}

std::string GetElementOuterText(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    return RunText(page, ElementScript(page, selector, index, ".outerText"), contextKey);
}

// Reads the live property: after typing, an input's value differs from getAttribute("value"),
// which keeps the value from the markup.
std::string GetElementValue(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    return RunText(page, ElementScript(page, selector, index, ".value"), contextKey);
}

// The name is quoted as a JavaScript literal, so quotes or backslashes in it cannot end the string
// early.
std::string GetElementAttribute(DevToolsPage& page, std::string_view name, std::string_view selector, int index,
                                std::string_view contextKey)
{
    return RunText(page, ElementScript(page, selector, index, ".getAttribute(" + platform::JsStringLiteral(name) + ")"),
                   contextKey);
}

std::string GetDocumentHtml(DevToolsPage& page, std::string_view contextKey)
{
    return RunText(page, std::string(kRootElement) + ".outerHTML", contextKey);
}

std::string GetDocumentText(DevToolsPage& page, std::string_view contextKey)
{
    return RunText(page, std::string(kRootElement) + ".outerText", contextKey);
}

// The comparison makes the answer a boolean even for elements without a checked property, where
// undefined==true is false.
bool IsElementChecked(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    return RunBool(page, ElementScript(page, selector, index, ".checked==true"), contextKey);
}

bool IsElementFocused(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    return RunBool(page, ElementScript(page, selector, index, " == document.activeElement"), contextKey);
}

// Browsers also set complete when loading has failed, so true means finished, not that there is a
// picture.
bool IsImageComplete(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    return RunBool(page, ElementScript(page, selector, index, ".complete"), contextKey);
}

// -1 is also the browser's own answer when no option is selected, so it does not prove a failure.
int GetSelectedIndex(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    return RunInt(page, ElementScript(page, selector, index, ".selectedIndex"), contextKey);
}

// Works on the whole list without an index, so no match is a plain 0, distinct from -1.
int CountElements(DevToolsPage& page, std::string_view selector, std::string_view contextKey)
{
    return RunInt(page, WithPrelude(page.useXPath, ElementListRef(page.useXPath, selector) + ".length"), contextKey);
}

// With three matches the indexes 0 to 2 pass. A negative index returns before any script runs.
bool ElementExists(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    // A failed count counts as no match; a negative index never matches.
    return index >= 0 && index < CountElements(page, selector, contextKey);
}

}  // namespace korvex::devtools
