#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvex::devtools {

class DevToolsPage;

// Puts the files (paths) into the file input that `selector` (CSS, XPath or plain text, as the
// browser's search takes it) finds at `index`, in the document of the context (the page's own when
// empty; a frame's context key reaches an out-of-process frame). The page gets its input and change
// events. False when no such input is found or the browser refused.
bool SetFileInputFiles(DevToolsPage& page, const std::vector<std::string>& files, std::string_view selector,
                       int index = 0, std::string_view contextKey = {});

}  // namespace korvex::devtools
