/*
 * Writes one CDP command as JSON, hands it to the connection and reads values out of the reply.
 * The constructor opens the outer object, Params opens the nested one on demand, and Finish
 * completes both parts just before Call or Send. ParseReply is the shared test of success, on
 * which ReplySucceeded rests too.
 */
#include "devtools/page/PageCommand.h"

namespace korvex::devtools {

PageCommand::PageCommand(std::string_view method)
{
    // The writer is created on the buffer's handle, so the buffer has to exist first.
    buffer_.Create();
    writer_.Create(buffer_.GetHandle());
    writer_.StartObject();
    writer_.Key("method");
    writer_.String(method);
}

json::JsonWriter& PageCommand::Params()
{
    if (!paramsOpen_) {
        writer_.Key("params");
        writer_.StartObject();
        paramsOpen_ = true;
    }
    return writer_;
}

void PageCommand::Finish()
{
    // "params" must be closed before the session id is written, or "sessionId" would land inside
    // it. Resetting the flag and the id makes a second Finish write nothing.
    if (paramsOpen_) {
        writer_.EndObject();
        paramsOpen_ = false;
    }
    if (!sessionId_.empty()) {
        writer_.Key("sessionId");
        writer_.String(sessionId_);
        sessionId_.clear();
    }
}

CallResult PageCommand::Call(ConnectionId connectionId, ConnectionKey connectionKey)
{
    Finish();
    return devtools::Call(connectionId, writer_, buffer_, connectionKey);
}

bool PageCommand::Send(ConnectionId connectionId)
{
    Finish();
    return devtools::Send(connectionId, writer_, buffer_);
}

bool ReplySucceeded(const CallResult& result)
{
    json::JsonDocument document;
    return ParseReply(result, document);
}

bool ParseReply(const CallResult& result, json::JsonDocument& document)
{
    if (result.code != kCallReplied)
        return false;
    json::JsonDocument parsed;
    // An error answer ({"id":N,"error":{...}}) means the browser refused the command.
    if (!parsed.Parse(result.reply) || !parsed.IsObject() || parsed.HasMember("error"))
        return false;
    // The caller's document is assigned only after every check has passed, so a refused or
    // unreadable reply never reaches it.
    document = parsed;
    return true;
}

std::string TextAt(const json::JsonDocument& document, std::string_view pointer)
{
    return document.GetValueByPointer(pointer).GetString();
}

std::int64_t Int64At(const json::JsonDocument& document, std::string_view pointer)
{
    return document.GetValueByPointer(pointer).GetInt64();
}

double DoubleAt(const json::JsonDocument& document, std::string_view pointer)
{
    return document.GetValueByPointer(pointer).GetDouble();
}

bool BoolAt(const json::JsonDocument& document, std::string_view pointer)
{
    return document.GetValueByPointer(pointer).GetBool();
}

}  // namespace korvex::devtools
