/*
 * Maps the wanted download behaviour to the browser's name for it and sends that to the page and
 * its frames.
 */
#include "devtools/commands/Downloads.h"

#include "devtools/page/PageWide.h"

#include <string>

namespace korvex::devtools {

bool SetDownloadBehavior(DevToolsPage& page, DownloadBehavior behavior, std::string_view downloadPath)
{
    std::string path;
    std::string_view name = "default";
    // The path is filled only together with "allow", so a folder passed with Deny or Default is
    // dropped. Allow with an empty folder matches neither branch and stays "default".
    if (behavior == DownloadBehavior::Allow && !downloadPath.empty()) {
        path = downloadPath;
        name = "allow";
    } else if (behavior == DownloadBehavior::Deny) {
        name = "deny";
    }
    return SendPageWide(page, {"Page.setDownloadBehavior", [&path, name](json::JsonWriter& w) {
                                   if (!path.empty()) {
                                       w.Key("downloadPath");
                                       w.String(path);
                                   }
                                   w.Key("behavior");
                                   w.String(name);
                               }});
}

}  // namespace korvex::devtools
