#pragma once

#include <string>
#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

// Runs one of the hook's small scripts in the context (the page's own when empty).

// True when the script answered the boolean true; a document without the hook answers undefined.
bool EvaluatesToTrue(DevToolsPage& page, const std::string& script, std::string_view contextKey);
// The text the script answered; empty for anything else.
std::string EvaluatesToText(DevToolsPage& page, const std::string& script, std::string_view contextKey);

// An immediately called function that answers undefined when the document has no hook
// (`hookGlobal` undefined) and otherwise runs `body`.
std::string HookedFunction(std::string_view hookGlobal, std::string_view body);

}  // namespace korvex::devtools
