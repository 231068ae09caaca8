/*
 * Sends by building a page script in two parts: each public function writes the lines that fill
 * data_asdg55, and SendPrepared appends the search for the socket and the call to its send. The
 * preparation runs before the search, so a caller's script has its effects even when no socket has
 * the id.
 */
#include "devtools/websockethook/WebSocketSend.h"

#include "devtools/websockethook/HookScripts.h"
#include "platform/core/Utf8Text.h"

#include <string>

namespace korvex::devtools {

namespace {

// `prepare` leaves what to send in data_asdg55; the first socket with the id sends it.
bool SendPrepared(DevToolsPage& page, std::int64_t id, const std::string& prepare, std::string_view contextKey)
{
    // The return follows the send, so an exception from send, as on a socket still connecting,
    // never reaches return true.
    const std::string body = "var id_asdg55 = " + std::to_string(id) + ";\n" + prepare +
                             "\n"
                             "for (var i = 0; i < Tamrik_WS_SZ.length; i++) {\n"
                             "  if (Tamrik_WS_SZ[i].Tamrik_WS_ID === id_asdg55) {\n"
                             "    Tamrik_WS_SZ[i].send(data_asdg55);\n"
                             "    return true;\n"
                             "  }\n"
                             "}\n"
                             "return false;";
    return EvaluatesToTrue(page, HookedFunction("Tamrik_WS_SZ", body), contextKey);
}

}  // namespace

bool SendWebSocketText(DevToolsPage& page, std::string_view text, std::int64_t id, std::string_view contextKey)
{
    return SendPrepared(page, id, "var data_asdg55 = " + platform::JsStringLiteral(text) + ";", contextKey);
}

bool SendWebSocketBytes(DevToolsPage& page, std::span<const std::uint8_t> bytes, std::int64_t id,
                        std::string_view contextKey)
{
    // Bytes are written as decimal numbers, so 1 and 255 become "1,255"; an empty span gives an
    // empty array and then a buffer of length 0.
    std::string values;
    for (std::uint8_t byte : bytes) {
        if (!values.empty())
            values += ',';
        values += std::to_string(byte);
    }
    // An ArrayBuffer makes the socket send a binary message. The replace rules pass it through
    // unchanged because they act on strings only, while a send filter still receives it.
    const std::string prepare = "var bytes_asdg55 = [" + values +
                                "];\n"
                                "var data_asdg55 = new ArrayBuffer(bytes_asdg55.length);\n"
                                "var view_asdg55 = new DataView(data_asdg55);\n"
                                "for (var k = 0; k < bytes_asdg55.length; k++) view_asdg55.setUint8(k, bytes_asdg55[k]);\n"
                                "console.log(data_asdg55);";
    return SendPrepared(page, id, prepare, contextKey);
}

bool SendWebSocketByScript(DevToolsPage& page, std::string_view script, std::int64_t id, std::string_view contextKey)
{
    // The caller's code runs as it is; a line of its own keeps a trailing comment from eating ours.
    return SendPrepared(page, id, "var data;\n" + std::string(script) + "\n;var data_asdg55 = data;", contextKey);
}

}  // namespace korvex::devtools
