/*
 * Moves the page to another document by address, reload or history. StartNavigation and Reload
 * first drop the recorded frame states and mark the current document as old, so that
 * IsLoadComplete does not take the outgoing page for the new one. Both also clear untouched, which
 * makes that later test depend on the mark and on newly recorded states; GoBack and GoForward do
 * neither.
 */
#include "devtools/page/DevToolsPage.h"
#include "devtools/page/PageScripts.h"

namespace korvex::devtools {

namespace {

// States and the document of the outgoing page must not satisfy the readiness test of the next one.
bool MarkDocumentStale(DevToolsPage& page)
{
    // An empty list with keepListed false drops the states and contexts of every frame recorded
    // for the connection.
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
    return StartNavigation(address, referrer).answered;
}

NavigationReply DevToolsPage::StartNavigation(const std::string& address, const std::string& referrer)
{
    untouched = false;
    NavigationReply answer;
    PageCommand stop("Page.stopLoading");
    const CallResult stopped = RunCommand(stop);
    if (!ReplySucceeded(stopped) || !MarkDocumentStale(*this)) {
        // Marking yields only a bool, so when the stop went through and the marking failed, the
        // fixed text is the cause.
        answer.cause = stopped.error ? Describe(stopped.error) : "the page did not answer";
        return answer;
    }
    PageCommand navigate("Page.navigate");
    json::JsonWriter& params = navigate.Params();
    params.Key("url");
    params.String(address);
    if (!referrer.empty()) {
        params.Key("referrer");
        params.String(referrer);
    }
    const CallResult result = RunCommand(navigate);
    json::JsonDocument reply;
    if (!ParseReply(result, reply)) {
        answer.cause = result.error ? Describe(result.error) : "the navigation was refused";
        answer.timedOut = result.error.failure == CdpFailure::TimedOut;
        return answer;
    }
    // This is set even when errorText is filled, so Navigate returns true for a navigation that
    // failed at once.
    answer.answered = true;
    answer.loaderId = TextAt(reply, "/result/loaderId");
    answer.errorText = TextAt(reply, "/result/errorText");
    return answer;
}

DocumentIdentity DevToolsPage::CurrentDocument()
{
    PageCommand command("Page.getFrameTree");
    json::JsonDocument reply;
    if (!ParseReply(RunCommand(command), reply))
        return {};
    return {TextAt(reply, "/result/frameTree/frame/loaderId"), TextAt(reply, "/result/frameTree/frame/url")};
}

bool DevToolsPage::Reload(int ignoreCache)
{
    untouched = false;
    if (!MarkDocumentStale(*this) || !StopLoading())
        return false;
    PageCommand reload("Page.reload");
    // Only the value 1 bypasses the cache; with 0 or 2 no params are written at all.
    if (ignoreCache == 1) {
        reload.Params().Key("ignoreCache");
        reload.Params().Bool(true);
    }
    return ReplySucceeded(RunCommand(reload));
}

bool DevToolsPage::GoBack()
{
    // The result is that of the evaluation. history.back() does nothing and throws nothing when
    // there is no earlier entry, so success does not prove that the page moved.
    return Evaluate("history.back()");
}

bool DevToolsPage::GoForward()
{
    return Evaluate("history.forward()");
}

}  // namespace korvex::devtools
