#pragma once

#include "devtools/elements/ElementTypes.h"
#include "devtools/page/DevToolsPage.h"

#include <string_view>

namespace korvex::devtools {

// Scrolling, sizes and positions of single elements (addressed as in ElementTexts.h). Pairs are
// (-1, -1) when the element is missing or the call failed.

// Scroll the element by or to an offset; with an empty selector the main document's window.
bool ScrollElementBy(DevToolsPage& page, int dx, int dy, std::string_view selector = {}, int index = 0,
                     std::string_view contextKey = {});
bool ScrollElementTo(DevToolsPage& page, int x, int y, std::string_view selector = {}, int index = 0,
                     std::string_view contextKey = {});

// scrollLeft,scrollTop / scrollWidth,scrollHeight / clientWidth,clientHeight of the element. An
// empty selector means the document's root element, in either mode.
ElementPair GetScrollPosition(DevToolsPage& page, std::string_view selector = {}, int index = 0,
                              std::string_view contextKey = {});
ElementPair GetScrollSize(DevToolsPage& page, std::string_view selector = {}, int index = 0,
                          std::string_view contextKey = {});
ElementPair GetViewportSize(DevToolsPage& page, std::string_view selector = {}, int index = 0,
                            std::string_view contextKey = {});

// The element's box: its top-left corner in its own frame's viewport, and its width and height.
ElementPoint GetElementPosition(DevToolsPage& page, std::string_view selector, int index = 0,
                                std::string_view contextKey = {});
ElementPair GetElementSize(DevToolsPage& page, std::string_view selector, int index = 0,
                           std::string_view contextKey = {});

// The element's top-left corner in the top-level page: its position inside its frame plus the
// offsets of every enclosing iframe, learnt by messages between the frames, so that it works
// across origins too. `contextKey` names the frame's context as listed in page.frames; with
// `refreshFrames` that list is read afresh first. Leaves the page-global names tamrikzuobiao666,
// tamrikzuobiao666xy and a message listener behind in the frames it touched.
ElementPoint GetElementPagePosition(DevToolsPage& page, std::string_view selector, int index = 0,
                                    std::string_view contextKey = {}, bool refreshFrames = false);

}  // namespace korvex::devtools
