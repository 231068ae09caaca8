/*
 * Takes one held request from its event to the command that releases it: the event is parsed,
 * missing bodies are fetched, the handler is asked and its answer is sent. The HeldRequestAnswer
 * shared with the time limit decides who may answer, so nothing is sent before Claim succeeds. A
 * handler that is absent or throws leads to the unchanged request, and an answer the browser
 * refuses is followed by one more attempt with the unchanged request.
 */
#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/HandlerSlot.h"
#include "devtools/interception/FetchAnswer.h"
#include "devtools/interception/Interception.h"
#include "devtools/interception/InterceptionEntry.h"
#include "devtools/page/PageCommand.h"
#include "json/jsondom/JsonDocument.h"
#include "platform/core/Log.h"

#include <exception>

namespace korvex::devtools {

namespace {

// Fills in what the event leaves out: a large POST body, and the body of a held response.
void FetchBodies(PausedRequest& request, ConnectionId connectionId, ConnectionKey connectionKey,
                 const std::string& sessionId)
{
    // Asked for only when the event announces a body without carrying it. The Network domain knows
    // the request by networkId, not by Fetch's requestId, so without that id there is nothing to
    // ask with.
    if (request.method == "POST" && request.postData.empty() && request.hasPostData && !request.networkId.empty()) {
        PageCommand command("Network.getRequestPostData");
        command.Params().Key("requestId");
        command.Params().String(request.networkId);
        command.SetSessionId(sessionId);
        json::JsonDocument reply;
        // A failed reply leaves postData empty and the handler is still asked.
        if (ParseReply(command.Call(connectionId, connectionKey), reply))
            request.postData = TextAt(reply, "/result/postData");
    }
    // The browser gives out this body only while the response is held, so it has to be fetched
    // before any answer is sent. This command names the request by Fetch's own id.
    if (request.responseStage) {
        PageCommand command("Fetch.getResponseBody");
        command.Params().Key("requestId");
        command.Params().String(request.requestId);
        command.SetSessionId(sessionId);
        json::JsonDocument reply;
        if (ParseReply(command.Call(connectionId, connectionKey), reply)) {
            request.body = TextAt(reply, "/result/body");
            request.bodyIsBase64 = BoolAt(reply, "/result/base64Encoded");
        }
    }
}

// The handler's answer; the request unchanged when there is no handler or it fails.
FetchAnswer AskHandler(PausedRequest& request, ConnectionId connectionId, ConnectionKey connectionKey,
                       const std::string& sessionId)
{
    // Looked up anew for each request, so a handler set in the meantime serves the requests that
    // come after it.
    const auto entry = FindHandlerEntry<InterceptionEntry>(connectionKey);
    // Leaving here, before FetchBodies, spares the extra browser calls when nobody will look at
    // the bodies.
    if (!entry || !entry->handler)
        return ContinueUnchanged(request);
    // Fetching the bodies and building the command are inside the try as well, so an exception
    // from either ends in the unchanged request, just like one from the handler.
    try {
        FetchBodies(request, connectionId, connectionKey, sessionId);
        std::string answer;
        entry->handler(answer, entry->tag, !request.responseStage, request.url, InterceptionInfo(request));
        return BuildFetchAnswer(request, answer);
    } catch (const std::exception& error) {
        platform::LogWarning("interception", std::string("the handler failed, the request goes on: ") + error.what());
    } catch (...) {
        platform::LogWarning("interception", "the handler failed, the request goes on");
    }
    return ContinueUnchanged(request);
}

}  // namespace

void HandleInterceptedRequest(const std::string& eventText, ConnectionId connectionId, ConnectionKey connectionKey,
                              const std::string& sessionId, const std::shared_ptr<HeldRequestAnswer>& heldAnswer)
{
    json::JsonDocument event;
    // The claim is tested first, so that a request whose time has already run out costs no parsing
    // and no handler call.
    if (heldAnswer->Claimed() || !event.Parse(eventText) ||
        event.FindMember("method").GetString() != "Fetch.requestPaused")
        return;
    PausedRequest request = ReadPausedRequest(event);
    // Every answer names the request by this id, so without it no command can be built.
    if (request.requestId.empty())
        return;
    const FetchAnswer answer = AskHandler(request, connectionId, connectionKey, sessionId);
    // Claimed after the handler has returned and before anything is sent: of the handler's answer
    // and the time limit only one gets the claim, and the loser sends nothing.
    if (!heldAnswer->Claim()) {
        platform::LogWarning("interception", "the handler answered " + request.url +
                                                 " after its time limit: the answer is dropped");
        return;
    }
    const CallResult sent = Call(connectionId, FetchCommandText(answer, sessionId), connectionKey);
    if (!sent.error)
        return;
    platform::LogWarning("interception", answer.method + " for " + request.url + ": " + Describe(sent.error));
    // An answer the browser refused (a header it will not send, say) leaves the request held for
    // ever: let it go on as it was, unless the refused answer was that already.
    const FetchAnswer unchanged = ContinueUnchanged(request);
    // Only a refusal by the browser itself gets a second attempt. Method and parameters are both
    // compared because an answer that changes the request can use the same method as the unchanged
    // one; if both are equal, sending again would repeat the refused command.
    if (sent.error.failure != CdpFailure::BrowserError ||
        (answer.method == unchanged.method && answer.params == unchanged.params))
        return;
    // The claim taken above still covers this request, so the second command needs no new one.
    const CallResult resent = Call(connectionId, FetchCommandText(unchanged, sessionId), connectionKey);
    platform::LogWarning("interception", "the request " + request.url + " goes on unchanged" +
                                             (resent.error ? ": " + Describe(resent.error) : std::string()));
}

}  // namespace korvex::devtools
