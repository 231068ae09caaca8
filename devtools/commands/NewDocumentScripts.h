#pragma once

#include <string>
#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

// Scripts the page and every frame of it run at the start of each new document, before the
// document's own scripts.

// Adds `source` to the page and its frames; frames attached later get it too. Returns the
// browser's identifier of the page's script, "+-*/" and the script's process-wide number (also
// appended to page.newDocumentScripts); empty when the page did not accept it.
std::string AddScriptOnNewDocument(DevToolsPage& page, std::string_view source);

// Removes a script that AddScriptOnNewDocument added, from the page and from every frame that
// had it. False for a text that is not identifier "+-*/" number (nothing is sent then) and when
// the page refused the removal.
bool RemoveScriptOnNewDocument(DevToolsPage& page, std::string_view script);

// Removes every script of page.newDocumentScripts and empties the list; true when the list was
// empty or any removal succeeded.
bool RemoveAllScriptsOnNewDocument(DevToolsPage& page);

}  // namespace korvex::devtools
