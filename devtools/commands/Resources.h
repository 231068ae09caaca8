#pragma once

#include <string>
#include <vector>

namespace korvex::devtools {

class DevToolsPage;

// A resource (image, script, style sheet, ...) that a frame of the page loaded.
struct PageResource {
    std::string frameKey;  // frame id "+-*/" session id (empty for the page's own session)
    std::string url;
    std::string type;  // "Image", "Script", "Stylesheet", ...
    std::string mimeType;
    double contentSize = 0;
};

// The resources of every frame: the page's own frames, then each out-of-process frame through its
// session. False when the page's own tree cannot be read. (The content of one resource:
// GetResourceContent, elements/ElementImages.h.)
bool GetResourceTree(DevToolsPage& page, std::vector<PageResource>& resources);

}  // namespace korvex::devtools
