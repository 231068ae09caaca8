/*
 * Turns a handler's JSON answer about a paused request into the DevTools command that releases it.
 * BuildFetchAnswer compares the answer with what the request recorded and chooses between failing,
 * fulfilling and continuing; the helpers then write the params, which begin with the request's id
 * so that the browser can match the command. FetchCommandText finally wraps method and params into
 * one message, so params must already be a complete JSON object.
 */
#include "devtools/interception/FetchAnswer.h"

#include "devtools/interception/FetchHeaders.h"
#include "devtools/interception/SyntheticResponse.h"
#include "devtools/interception/WrittenJson.h"
#include "json/jsondom/JsonHandles.h"
#include "json/jsondom/JsonWriter.h"
#include "platform/core/Base64.h"

#include <functional>

namespace korvex::devtools {

namespace {

// Writes a "params" object that starts with the request's id; `rest` adds the other members.
std::string ParamsText(const PausedRequest& request, const std::function<void(json::JsonWriter&)>& rest)
{
    return WrittenJson([&](json::JsonWriter& writer) {
        writer.StartObject();
        writer.Key("requestId");
        writer.String(request.requestId);
        // Runs inside the open object, so the callback must write whole key and value pairs and
        // close whatever it opens.
        rest(writer);
        writer.EndObject();
    });
}

// Headers and body both come from the answer, even if just one of them changed; the request
// supplies its id, stage and status code. The stage is passed inverted: true means that no
// response has been received yet.
FetchAnswer Fulfil(const PausedRequest& request, const json::JsonDocument& answer)
{
    const json::JsonValue headers = answer.FindMember("xyt");
    const SyntheticResponse response =
        MakeSyntheticResponse(!request.responseStage, request.statusCode, headers,
                              answer.FindMember("ztnr").GetString(), answer.FindMember("isbase64").IsTrue());
    return {"Fetch.fulfillRequest", ParamsText(request, [&](json::JsonWriter& w) {
                w.Key("responseCode");
                w.Int(response.statusCode);
                // Always given: the browser has no phrase of its own for a code it does not know,
                // and refuses an empty one; a blank reads as the empty phrase in the page.
                w.Key("responsePhrase");
                w.String(response.phrase.empty() ? std::string(" ") : response.phrase);
                w.Key("responseHeaders");
                WriteHeaderArray(w, headers);
                w.Key("body");
                w.String(platform::Base64Encode(response.body));
            })};
}

FetchAnswer Continue(const PausedRequest& request, const json::JsonDocument& answer)
{
    // By the response stage the request has already been sent, so a new url, headers or postData
    // could no longer take effect.
    if (request.responseStage)
        return ContinueUnchanged(request);
    const std::string url = answer.FindMember("url").GetString();
    const json::JsonValue headers = answer.FindMember("qqt");
    const json::JsonValue postData = answer.FindMember("postData");
    // An empty url counts as no change, and members that did not change are left out so that the
    // browser keeps its own values.
    const bool newUrl = !url.empty() && url != request.url;
    // An answer without headers leaves them as they are.
    const bool newHeaders = headers.IsObject() && headers.ToText() != request.requestHeaders;
    // Compared as plain text and encoded only when written: "a=1" answered with "a=2" sends
    // "YT0y". Methods other than POST never get a new body.
    const bool newPostData = request.method == "POST" && postData.IsString() && postData.GetString() != request.postData;
    return {"Fetch.continueRequest", ParamsText(request, [&](json::JsonWriter& w) {
                if (newUrl) {
                    w.Key("url");
                    w.String(url);
                }
                if (newHeaders) {
                    w.Key("headers");
                    WriteHeaderArray(w, headers);
                }
                if (newPostData) {
                    w.Key("postData");
                    w.String(platform::Base64Encode(postData.GetString()));
                }
            })};
}

}  // namespace

FetchAnswer BuildFetchAnswer(const PausedRequest& request, std::string_view answerText)
{
    json::JsonDocument answer;
    // An unusable answer is replaced by an empty object, so the lookups below still work on an
    // object and find no member.
    if (!answer.Parse(answerText) || !answer.IsObject()) {
        answer.Create();
        answer.SetObject();
    }
    if (answer.FindMember("mnqqsb").IsTrue())
        return {"Fetch.failRequest", ParamsText(request, [](json::JsonWriter& w) {
                    w.Key("errorReason");
                    w.String("Aborted");
                })};
    const json::JsonValue headers = answer.FindMember("xyt");
    const json::JsonValue body = answer.FindMember("ztnr");
    // Headers are compared as JSON text, not name by name, and a value that is not an object
    // counts as unchanged.
    const bool newHeaders = headers.IsObject() && headers.ToText() != request.responseHeaders;
    const bool newBody = body.IsString() && body.GetString() != request.body;
    // A changed response wins over request changes: an answer with both a new "ztnr" and a new
    // "url" is fulfilled, and the url is ignored.
    return newHeaders || newBody ? Fulfil(request, answer) : Continue(request, answer);
}

FetchAnswer ContinueUnchanged(const PausedRequest& request)
{
    return {"Fetch.continueRequest", ParamsText(request, [](json::JsonWriter&) {})};
}

std::string FetchCommandText(const FetchAnswer& answer, std::string_view sessionId)
{
    return WrittenJson([&](json::JsonWriter& writer) {
        writer.StartObject();
        writer.Key("method");
        writer.String(answer.method);
        if (!sessionId.empty()) {
            writer.Key("sessionId");
            writer.String(sessionId);
        }
        writer.Key("params");
        // Inserted as it stands; writing it as a string would quote the object and the browser
        // would not see its members.
        writer.RawValue(answer.params, json::JsonKind::Object);
        writer.EndObject();
    });
}

}  // namespace korvex::devtools
