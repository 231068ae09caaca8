/*
 * Brings a newly attached child session to the settings recorded for its connection. The replay
 * works on a copy of the entries, groups them by kind and sends the groups one after another. For
 * scripts and breakpoints it reads the id in the browser's reply and records it for the child,
 * while the other kinds need no answer. ReplaySessionSettings does not take the
 * SettingsApplicationLock itself. The interception patterns have a function of their own, which
 * serves the page as well as its children.
 */
#include "devtools/cdp/CommandWriter.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/cdp/SessionSettings.h"
#include "devtools/cdp/SettingCommands.h"
#include "json/jsondom/JsonDocument.h"

#include <algorithm>
#include <map>

namespace korvex::devtools {

namespace {

using Entries = std::vector<SessionSetting>;

// Borrows the two strings by reference, so it must not outlive the replay call that made it.
struct Target {
    ConnectionId connectionId;
    ConnectionKey connectionKey;
    const std::string& sessionId;
    const std::string& targetId;
};

// A call without a reply and a reply that cannot be parsed both give an empty string, which the
// callers take as "no id".
std::string ReplyText(const CallResult& result, std::string_view pointer)
{
    if (result.code != kCallReplied)
        return {};
    json::JsonDocument reply;
    return reply.Parse(result.reply) ? reply.GetValueByPointer(pointer).GetString() : std::string();
}

void ReplayScripts(const Target& target, const Entries& entries)
{
    for (const SessionSetting& entry : entries) {
        const CallResult result = SendSetting(target.connectionId, target.connectionKey, target.sessionId, entry);
        std::string identifier = ReplyText(result, "/result/identifier");
        // Without an identifier there is nothing to record for the child, and the remaining
        // scripts are still sent.
        if (identifier.empty())
            continue;
        // The loop runs over a copy of the settings, so adding to the connection's list here does
        // not disturb it.
        RecordSessionSetting(ChildScriptCopy(entry, target.sessionId, target.targetId, std::move(identifier)));
    }
}

void ReplayBreakpoints(const Target& target, const Entries& entries)
{
    for (const SessionSetting& entry : entries) {
        const CallResult result = SendSetting(target.connectionId, target.connectionKey, target.sessionId, entry);
        // A call without a reply ends the breakpoints for this session, whereas a reply without an
        // id skips just that one.
        if (result.code != kCallReplied)
            return;
        std::string breakpointId = ReplyText(result, "/result/breakpointId");
        if (!breakpointId.empty())
            RecordBreakpoint(BreakpointOf(entry, std::move(breakpointId), target.sessionId));
    }
}

}  // namespace

SessionSetting ChildScriptCopy(const SessionSetting& pageScript, const std::string& sessionId,
                               const std::string& targetId, std::string identifier)
{
    SessionSetting copy = pageScript;
    // The source is not needed again, since the replay passes over entries that name a session.
    // The sequence number is kept: page script 5 and its copy both carry 5, and the session id
    // tells them apart.
    copy.texts[0].clear();
    copy.sessionId = sessionId;
    copy.targetId = targetId;
    copy.identifier = std::move(identifier);
    return copy;
}

Breakpoint BreakpointOf(const SessionSetting& entry, std::string breakpointId, const std::string& sessionId)
{
    // The values follow the field order of Breakpoint, with the label in texts[2] ahead of the URL
    // in texts[0]. Both are strings, so a swap would still compile.
    return Breakpoint{std::move(breakpointId),
                      entry.texts[2],
                      entry.texts[0],
                      static_cast<std::int64_t>(entry.Number(0)),
                      static_cast<std::int64_t>(entry.Number(1)),
                      entry.connectionKey,
                      sessionId,
                      entry.flag,
                      entry.texts[1]};
}

void ReplaySessionSettings(ConnectionId connectionId, ConnectionKey connectionKey, const std::string& sessionId,
                           const std::string& targetId)
{
    // The map is ordered, and that alone gives the order of the kinds below; an unordered one
    // would lose it.
    std::map<int, Entries> byKind;
    for (SessionSetting& entry : SessionSettingsOf(connectionKey)) {
        // Scripts made by an earlier replay belong to that child and are not passed on again.
        if (entry.kind == kNewDocumentScript && !entry.sessionId.empty())
            continue;
        // kMobile shares its method with kDeviceMetrics but carries zero sizes. Sent after it, as
        // its higher number would have it, it would undo the size just replayed.
        if (entry.kind < kNewDocumentScript || entry.kind > kFileChooserInterception || entry.kind == kMobile)
            continue;
        byKind[entry.kind].push_back(std::move(entry));
    }
    // A script can take its number before it is recorded, so the list order may differ: if script
    // 3 was recorded ahead of script 2, the sort still sends 2 first.
    if (auto scripts = byKind.find(kNewDocumentScript); scripts != byKind.end())
        std::stable_sort(scripts->second.begin(), scripts->second.end(),
                         [](const SessionSetting& a, const SessionSetting& b) { return a.sequence < b.sequence; });
    const Target target{connectionId, connectionKey, sessionId, targetId};
    for (const auto& [kind, entries] : byKind) {
        switch (kind) {
        case kNewDocumentScript:
            ReplayScripts(target, entries);
            break;
        case kInterceptionPattern:
            // The group only shows that there is a pattern; the function reads the list again and
            // sends all patterns in one command.
            SendInterceptionPatterns(target.connectionId, target.connectionKey, target.sessionId);
            break;
        case kBreakpointByUrl:
            ReplayBreakpoints(target, entries);
            break;
        default:
            // Recording replaces the entry of a single-value kind, so the first entry is the only
            // one. The result is ignored so that a failure does not hold up the next kind.
            SendSetting(target.connectionId, target.connectionKey, target.sessionId, entries.front());
            break;
        }
    }
}

// The browser has no Network.setRequestInterception any more; the same patterns go to Fetch.
CallResult SendInterceptionPatterns(ConnectionId connectionId, ConnectionKey connectionKey, const std::string& sessionId)
{
    std::vector<SessionSetting> patterns = SessionSettingsOf(connectionKey);
    std::erase_if(patterns, [](const SessionSetting& entry) { return entry.kind != kInterceptionPattern; });
    // This is how interception ends once the last pattern has been forgotten.
    if (patterns.empty()) {
        CommandWriter disable("Fetch.disable", sessionId);
        return disable.Call(connectionId, connectionKey);
    }
    CommandWriter command("Fetch.enable", sessionId);
    json::JsonWriter& w = command.Writer();
    command.BeginParams();
    w.Key("patterns");
    w.StartArray();
    for (const SessionSetting& entry : patterns) {
        w.StartObject();
        // An omitted urlPattern matches any URL, and an omitted resourceType any type, so empty
        // texts widen the pattern.
        if (!entry.texts[0].empty()) {
            w.Key("urlPattern");
            w.String(entry.texts[0]);
        }
        if (!entry.texts[1].empty()) {
            w.Key("resourceType");
            w.String(entry.texts[1]);
        }
        w.Key("requestStage");
        w.String(entry.flag ? "Request" : "Response");
        w.EndObject();
    }
    w.EndArray();
    command.EndParams();
    return command.Call(connectionId, connectionKey);
}

}  // namespace korvex::devtools
