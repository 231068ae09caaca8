#include "devtools/page/DevToolsPage.h"
#include "devtools/page/PageScripts.h"

namespace korvex::devtools {

namespace {

// States and the document of the outgoing page must not satisfy the readiness test of the next one.
bool MarkDocumentStale(DevToolsPage& page)
{
    page.PruneFrameStates({}, false);
    return page.Evaluate(kMarkStaleDocumentScript);
}

}  // namespace

bool DevToolsPage::StopLoading()
{
    return ReplySucceeded(RunLiteral(R"({"method":"Page.stopLoading"})"));
}

bool DevToolsPage::Navigate(const std::string& address, const std::string& referrer)
{
    untouched = false;
    PageCommand stop("Page.stopLoading");
    if (!ReplySucceeded(RunCommand(stop)) || !MarkDocumentStale(*this))
        return false;
    PageCommand navigate("Page.navigate");
    json::JsonWriter& params = navigate.Params();
    params.Key("url");
    params.String(address);
    if (!referrer.empty()) {
        params.Key("referrer");
        params.String(referrer);
    }
    return ReplySucceeded(RunCommand(navigate));
}

bool DevToolsPage::Reload(int ignoreCache)
{
    untouched = false;
    if (!MarkDocumentStale(*this) || !StopLoading())
        return false;
    PageCommand reload("Page.reload");
    if (ignoreCache == 1) {
        reload.Params().Key("ignoreCache");
        reload.Params().Bool(true);
    }
    return ReplySucceeded(RunCommand(reload));
}

bool DevToolsPage::GoBack()
{
    return Evaluate("history.back()");
}

bool DevToolsPage::GoForward()
{
    return Evaluate("history.forward()");
}

}  // namespace korvex::devtools
