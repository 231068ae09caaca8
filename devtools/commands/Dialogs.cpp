/*
 * Answers an open JavaScript dialog by offering the same reply to the page and its frames.
 */
#include "devtools/commands/Dialogs.h"

#include "devtools/page/PageWide.h"

#include <string>

namespace korvex::devtools {

bool HandleJavaScriptDialog(DevToolsPage& page, bool accept, std::string_view promptText)
{
    PageWideSteps steps;
    // Sessions without an open dialog refuse the command, so one acceptance from any session is
    // enough for success.
    steps.anySessionCounts = true;
    return SendPageWide(page,
                        {"Page.handleJavaScriptDialog",
                         [accept, text = std::string(promptText)](json::JsonWriter& w) {
                             w.Key("accept");
                             w.Bool(accept);
                             if (!text.empty()) {
                                 w.Key("promptText");
                                 w.String(text);
                             }
                         }},
                        steps);
}

}  // namespace korvex::devtools
