/*
 * Copies the title, type, url and description of this page's target from the HTTP target list into
 * the page's members. Each getter refreshes first and then returns its member, so when the list
 * cannot be read or has no entry with this targetId, the earlier value is returned.
 */
#include "devtools/page/DevToolsEndpoints.h"
#include "devtools/page/DevToolsHttp.h"
#include "devtools/page/DevToolsPage.h"
#include "json/jsondom/JsonDocument.h"

namespace korvex::devtools {

void DevToolsPage::RefreshTargetInfo()
{
    json::JsonDocument targets;
    if (listUrl.empty() || !ParseTargets(DevToolsHttpGet(listUrl), targets))
        return;
    for (std::size_t i = 0; i < targets.GetSize(); ++i) {
        const json::JsonValue target = targets.GetAt(i);
        if (target.FindMember("id").GetString() == targetId) {
            // The four members are replaced together from one entry, but each getter makes its own
            // request, so a title and a url fetched in turn may belong to different documents.
            title = target.FindMember("title").GetString();
            type = target.FindMember("type").GetString();
            url = target.FindMember("url").GetString();
            description = target.FindMember("description").GetString();
            return;
        }
    }
}

std::string DevToolsPage::GetTargetTitle()
{
    RefreshTargetInfo();
    return title;
}

std::string DevToolsPage::GetTargetUrl()
{
    RefreshTargetInfo();
    return url;
}

std::string DevToolsPage::GetTargetType()
{
    RefreshTargetInfo();
    return type;
}

std::string DevToolsPage::GetTargetDescription()
{
    RefreshTargetInfo();
    return description;
}

}  // namespace korvex::devtools
