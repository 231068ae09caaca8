#pragma once

#include "devtools/elements/ElementTypes.h"
#include "devtools/page/DevToolsPage.h"

#include <string>
#include <string_view>

namespace korvex::devtools {

// Image bytes of single elements (addressed as in ElementTexts.h); empty bytes on any failure.
// Format 1 means "image/jpeg", every other value "image/png".

// The image an img element shows (its src), or with `fromBackground` the inline background image
// of any element. A data URL is decoded in place; any other URL is read from the frame's
// resources: the frame of `contextKey` in page.frames, or the top frame without one (`refreshFrames`
// reads page.frames afresh first).
ImageBytes GetElementImageBytes(DevToolsPage& page, bool fromBackground, std::string_view selector, int index = 0,
                                std::string_view contextKey = {}, bool refreshFrames = false);

// The picture of a canvas element, encoded by the browser.
ImageBytes GetCanvasImageBytes(DevToolsPage& page, int format, std::string_view selector, int index = 0,
                               std::string_view contextKey = {});

// The content of a resource the frame loaded ("Page.getResourceContent"), sent to the frame key's
// session; `isBase64` tells whether the content is base64 text. Empty text on failure.
std::string GetResourceContent(DevToolsPage& page, std::string_view frameKey, std::string_view url, bool& isBase64);

// The picture of an img element drawn onto a new canvas (width and height 0 mean the image's own
// size) and encoded by the browser. The canvas is read up to timeoutMs / 100 times, 100 ms apart,
// until it yields an image. Leaves the page-global canvasnode behind.
ImageBytes GetImageBytesViaCanvas(DevToolsPage& page, int format, std::string_view selector, int index = 0,
                                  std::string_view contextKey = {}, int width = 0, int height = 0,
                                  int timeoutMs = 500);

}  // namespace korvex::devtools
