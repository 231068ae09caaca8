/*
 * Builds a command as JSON text in its own buffer and passes it on, still open, to Call or Send,
 * which add the id and close it. One writer therefore serves one command.
 */
#include "devtools/cdp/CommandWriter.h"

namespace korvex::devtools {

CommandWriter::CommandWriter(std::string_view method, std::string_view sessionId, Order order)
{
    buffer_.Create();
    // The writer puts its output into the buffer, so the buffer has to be created first.
    writer_.Create(buffer_.GetHandle());
    writer_.StartObject();
    auto writeSession = [&] {
        if (!sessionId.empty()) {
            writer_.Key("sessionId");
            writer_.String(sessionId);
        }
    };
    if (order == Order::SessionFirst)
        writeSession();
    writer_.Key("method");
    writer_.String(method);
    if (order == Order::MethodFirst)
        writeSession();
}

void CommandWriter::BeginParams()
{
    writer_.Key("params");
    writer_.StartObject();
}

void CommandWriter::EndParams()
{
    // Closes "params" only; the outer object must stay open for the id.
    writer_.EndObject();
}

CallResult CommandWriter::Call(ConnectionId connectionId, ConnectionKey connectionKey)
{
    return devtools::Call(connectionId, writer_, buffer_, connectionKey);
}

bool CommandWriter::Send(ConnectionId connectionId)
{
    return devtools::Send(connectionId, writer_, buffer_);
}

}  // namespace korvex::devtools
