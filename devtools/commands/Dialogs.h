#pragma once

#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

// Answers the JavaScript dialog (alert, confirm, prompt, beforeunload) open in the page or in one
// of its frames: accepts or dismisses it, with the text a prompt returns (left out when empty).
// True when a session had a dialog to answer. The dialog-opening handler (HandlerRegistrations.h)
// says when one opens.
bool HandleJavaScriptDialog(DevToolsPage& page, bool accept, std::string_view promptText = {});

}  // namespace korvex::devtools
