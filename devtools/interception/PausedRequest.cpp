/*
 * Turns the browser's event into a PausedRequest, and a PausedRequest into the JSON text shown to
 * the handler. Reading takes only what the event itself carries; between the two steps the caller
 * fills in bodies that have to be fetched. The flag responseStage, worked out while reading,
 * decides in both steps whether the response's fields take part.
 */
#include "devtools/interception/PausedRequest.h"

#include "devtools/interception/FetchHeaders.h"
#include "json/jsondom/JsonHandles.h"
#include "devtools/interception/WrittenJson.h"
#include "platform/core/Base64.h"

namespace korvex::devtools {

namespace {

// The POST body the browser gave in pieces, each base64-encoded; empty when a piece is not base64.
std::string JoinPostDataEntries(const json::JsonValue& entries)
{
    // Each piece is decoded on its own, since each may carry its own padding: "YQ==" and "Yg=="
    // give "ab", while the two texts joined first would not be valid base64.
    std::string body;
    for (std::size_t i = 0; i < entries.GetSize(); ++i) {
        const auto bytes = platform::Base64Decode(entries.GetAt(i).FindMember("bytes").GetString());
        // One bad piece drops the pieces before it too, so a caller never gets part of a body. The
        // empty result also lets FetchBodies ask the browser for the whole body.
        if (!bytes)
            return {};
        body.append(bytes->begin(), bytes->end());
    }
    return body;
}

// Puts an object text into the output as it stands. Once the key is written a value has to follow,
// so an empty text, or one that RawValue does not accept as an object, is replaced by {}.
void WriteObject(json::JsonWriter& writer, std::string_view key, const std::string& objectText)
{
    writer.Key(key);
    if (objectText.empty() || !writer.RawValue(objectText, json::JsonKind::Object)) {
        writer.StartObject();
        writer.EndObject();
    }
}

}  // namespace

PausedRequest ReadPausedRequest(const json::JsonDocument& event)
{
    PausedRequest request;
    request.requestId = event.GetValueByPointer("/params/requestId").GetString();
    request.networkId = event.GetValueByPointer("/params/networkId").GetString();
    request.url = event.GetValueByPointer("/params/request/url").GetString();
    request.method = event.GetValueByPointer("/params/request/method").GetString();
    request.resourceType = event.GetValueByPointer("/params/resourceType").GetString();
    const json::JsonValue headers = event.GetValueByPointer("/params/request/headers");
    // Falls back to "{}" so that the field holds an object text in every case.
    request.requestHeaders = headers.IsObject() ? headers.ToText() : "{}";
    const json::JsonValue params = event.GetValueByPointer("/params");
    // Any one of the three members is enough: a request that failed has an error reason and no
    // status code, yet it is held at the response stage all the same.
    request.responseStage = params.HasMember("responseStatusCode") || params.HasMember("responseErrorReason") ||
                            params.HasMember("responseHeaders");
    if (request.responseStage) {
        request.statusCode = static_cast<int>(params.FindMember("responseStatusCode").GetInt64());
        request.responseHeaders = HeaderArrayToObject(params.FindMember("responseHeaders"));
    }
    request.hasPostData = event.GetValueByPointer("/params/request/hasPostData").GetBool();
    const json::JsonValue postData = event.GetValueByPointer("/params/request/postData");
    // A string counts even when it is empty; the pieces are looked at only when postData is absent
    // or not a string.
    request.postData = postData.IsString() ? postData.GetString()
                                           : JoinPostDataEntries(event.GetValueByPointer("/params/request/postDataEntries"));
    return request;
}

std::string InterceptionInfo(const PausedRequest& request)
{
    return WrittenJson([&](json::JsonWriter& writer) {
        writer.StartObject();
        WriteObject(writer, "qqt", request.requestHeaders);
        writer.Key("qqlx");
        writer.String(request.method);
        writer.Key("wjlx");
        writer.String(request.resourceType);
        if (request.responseStage)
            WriteObject(writer, "xyt", request.responseHeaders);
        // Written for every POST, so an empty string here can also mean that the body could not be
        // fetched.
        if (request.method == "POST") {
            writer.Key("postData");
            writer.String(request.postData);
        }
        // A second test of the same flag, because postData stands between the response headers and
        // the response body in the promised member order.
        if (request.responseStage) {
            writer.Key("ztnr");
            writer.String(request.body);
            writer.Key("isbase64");
            writer.Bool(request.bodyIsBase64);
        }
        writer.EndObject();
    });
}

}  // namespace korvex::devtools
