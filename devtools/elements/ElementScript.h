#pragma once

#include "devtools/elements/ElementTypes.h"
#include "devtools/page/DevToolsPage.h"

#include <string>
#include <string_view>

namespace korvex::devtools {

// Defines tamrikxpath(expression): every node the XPath expression selects in the document, in
// document order, as an array, so that an index picks a match the same way as in CSS mode.
inline constexpr std::string_view kXPathPrelude =
    "function tamrikxpath(STR_XPATH){var xresult=document.evaluate(STR_XPATH,document,null,XPathResult.ANY_TYPE,null);"
    "var xnodes=[];var xres;while(xres=xresult.iterateNext()){xnodes.push(xres);}\r\nreturn xnodes;}\r\n";

// The expression that lists every match of `selector`: querySelectorAll in CSS mode, tamrikxpath
// in XPath mode. The selector goes in as a string literal, never as script text.
std::string ElementListRef(bool useXPath, std::string_view selector);
// The index-th match of `selector`.
std::string ElementRef(bool useXPath, std::string_view selector, int index);
// The XPath prelude when the mode needs it, then `body`.
std::string WithPrelude(bool useXPath, std::string_view body);
// A whole script: the prelude the page's mode needs, then ElementRef followed by `tail`.
std::string ElementScript(const DevToolsPage& page, std::string_view selector, int index, std::string_view tail);

// Runs `script` in the context (the main document when `contextKey` is empty) and reads the answer
// by kind. Every failure, a thrown exception included, gives the kind's empty value.
bool RunAction(DevToolsPage& page, const std::string& script, std::string_view contextKey);
std::string RunText(DevToolsPage& page, const std::string& script, std::string_view contextKey);
bool RunBool(DevToolsPage& page, const std::string& script, std::string_view contextKey);
// intValue, or -1.
int RunInt(DevToolsPage& page, const std::string& script, std::string_view contextKey);

// "a,b" read as integers (a fraction is cut toward zero) or as doubles; anything but two numbers
// separated by one "," gives the empty pair.
ElementPair ParseIntPair(std::string_view text);
ElementPoint ParsePoint(std::string_view text);

}  // namespace korvex::devtools
