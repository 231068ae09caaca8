/*
 * Builds a whole HTTP response from the handler's answer: it settles the status, writes the raw
 * head and turns the body into bytes. Status code and phrase are also kept as fields of their own,
 * and the head is built from them, so the two agree.
 */
#include "devtools/interception/SyntheticResponse.h"

#include "devtools/interception/ReasonPhrase.h"
#include "platform/core/Base64.h"

#include <vector>

namespace korvex::devtools {

SyntheticResponse MakeSyntheticResponse(bool requestStage, int receivedStatus, const json::JsonValue& headers,
                                        std::string_view body, bool bodyIsBase64)
{
    SyntheticResponse response;
    // In the request stage no response has arrived yet, so receivedStatus is ignored.
    response.statusCode = requestStage ? 200 : receivedStatus;
    response.phrase = ReasonPhrase(response.statusCode);
    // With an empty phrase the line keeps its space after the code, as the HTTP/1.1 status line
    // requires.
    response.head = "HTTP/1.1 " + std::to_string(response.statusCode) + " " + response.phrase;
    std::vector<std::string> names;
    std::vector<json::JsonValue> values;
    headers.GetMembers(&names, &values);
    for (std::size_t i = 0; i < names.size(); ++i)
        response.head.append("\r\n").append(names[i]).append(": ").append(
            values[i].IsString() ? values[i].GetString() : values[i].ToText());
    // The first line break ends the last header, or the status line when there are no headers; the
    // second makes the blank line.
    response.head.append("\r\n\r\n");
    if (!bodyIsBase64) {
        response.body = body;
    } else if (const auto bytes = platform::Base64Decode(body)) {
        response.body.assign(bytes->begin(), bytes->end());
    }
    return response;
}

}  // namespace korvex::devtools
