#include "devtools/page/DevToolsPage.h"
#include "devtools/page/PageScripts.h"

namespace korvex::devtools {

bool DevToolsPage::StopLoading()
{
    return ReplySucceeded(RunLiteral(R"({"method":"Page.stopLoading"})"));
}

bool DevToolsPage::Navigate(const std::string& address, const std::string& referrer)
{
    untouched = false;
    PageCommand stop("Page.stopLoading");
    if (!ReplySucceeded(RunCommand(stop)))
        return false;
    // States of the outgoing document must not satisfy the readiness test of the next one.
    PruneFrameStates({}, false);
    EvaluationResult marked;
    if (!Evaluate(kMarkStaleDocumentScript, {}, &marked))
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
    PruneFrameStates({}, false);
    EvaluationResult marked;
    if (!Evaluate(kMarkStaleDocumentScript, {}, &marked))
        return false;
    if (!ReplySucceeded(RunLiteral(R"({"method":"Page.stopLoading"})")))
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
