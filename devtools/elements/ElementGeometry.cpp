/*
 * Scrolls elements and measures them through scripts run in the page. Scrolling is a plain action,
 * while a measurement defines a small page function that returns two numbers as "a,b" text, which
 * is then parsed into a pair or point. A missing element makes that function return an empty text,
 * and this is how the absence reaches the parser.
 */
#include "devtools/elements/ElementGeometry.h"

#include "devtools/elements/ElementScript.h"

#include <string>

namespace korvex::devtools {

namespace {

bool Scroll(DevToolsPage& page, std::string_view method, int a, int b, std::string_view selector, int index,
            std::string_view contextKey)
{
    // The method text carries its leading dot, so the same call fits behind "window" or an
    // element: ".scrollBy" with 0 and 300 gives "window.scrollBy(0,300)".
    const std::string call = std::string(method) + "(" + std::to_string(a) + "," + std::to_string(b) + ")";
    // Without a selector the context key is ignored and the script runs with an empty one.
    if (selector.empty())
        return RunAction(page, "window" + call, {});
    return RunAction(page, ElementScript(page, selector, index, call), contextKey);
}

// Defines a function that looks the element up and returns `first`+","+`second` of `source` (or ''
// when there is no such element), then calls it.
std::string PairFunction(bool useXPath, std::string_view name, std::string_view selector, int index,
                         std::string_view source, std::string_view first, std::string_view second)
{
    const std::string n(name);
    const std::string s(source);
    // The final call is the script's last expression, so its text becomes the script's value. For
    // GetElementSize the function returns n.width+","+n.height. Each reader passes its own
    // function name, and a repeated call just defines that function again.
    return WithPrelude(useXPath, "function " + n + "(){var e=" + ElementRef(useXPath, selector, index) +
                                     ";\r\nif(!e){return '';}\r\nvar n=" + s + ";\r\nreturn n." + std::string(first) +
                                     "+\",\"+n." + std::string(second) + ";\r\n}\r\n" + n + "();");
}

// The element's own scroll and client figures; an empty selector picks the root element.
ElementPair ReadRootOrElement(DevToolsPage& page, std::string_view name, std::string_view selector, int index,
                              std::string_view contextKey, std::string_view first, std::string_view second)
{
    // "*" is used as a CSS selector here, so XPath mode is switched off for it. Its first match in
    // document order is the root element, which the default index 0 picks.
    const bool useXPath = page.useXPath && !selector.empty();
    const std::string_view target = selector.empty() ? std::string_view("*") : selector;
    return ParseIntPair(RunText(page, PairFunction(useXPath, name, target, index, "e", first, second), contextKey));
}

}  // namespace

bool ScrollElementBy(DevToolsPage& page, int dx, int dy, std::string_view selector, int index,
                     std::string_view contextKey)
{
    return Scroll(page, ".scrollBy", dx, dy, selector, index, contextKey);
}

bool ScrollElementTo(DevToolsPage& page, int x, int y, std::string_view selector, int index,
                     std::string_view contextKey)
{
    return Scroll(page, ".scrollTo", x, y, selector, index, contextKey);
}

ElementPair GetScrollPosition(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    return ReadRootOrElement(page, "tamrik_scroll", selector, index, contextKey, "scrollLeft", "scrollTop");
}

ElementPair GetScrollSize(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    // The scroll size covers the whole content, including the part that overflows out of view.
    return ReadRootOrElement(page, "tamrik_pagekg", selector, index, contextKey, "scrollWidth", "scrollHeight");
}

ElementPair GetViewportSize(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    // The client size leaves out borders and scrollbars; on the root element it is the visible
    // area of the frame.
    return ReadRootOrElement(page, "tamrik_viewportkg", selector, index, contextKey, "clientWidth", "clientHeight");
}

ElementPoint GetElementPosition(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    // The rectangle is relative to the viewport, so the result changes as the page scrolls. Its
    // figures can be fractions such as 12.5, which is why ParsePoint reads them and not
    // ParseIntPair.
    const std::string script =
        PairFunction(page.useXPath, "taptap2223", selector, index, "e.getBoundingClientRect()", "x", "y");
    return ParsePoint(RunText(page, script, contextKey));
}

ElementPair GetElementSize(DevToolsPage& page, std::string_view selector, int index, std::string_view contextKey)
{
    // The rectangle includes padding, borders and CSS transforms, so it can differ from the
    // clientWidth and clientHeight that GetViewportSize reads.
    const std::string script =
        PairFunction(page.useXPath, "tamrik_daxiao", selector, index, "e.getBoundingClientRect()", "width", "height");
    return ParseIntPair(RunText(page, script, contextKey));
}

}  // namespace korvex::devtools
