#include "devtools/cdp/CommandWriter.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/cdp/SessionSettings.h"
#include "json/jsondom/JsonDocument.h"

#include <algorithm>
#include <map>

namespace korvex::devtools {

namespace {

using Entries = std::vector<SessionSetting>;

struct Target {
    ConnectionId connectionId;
    ConnectionKey connectionKey;
    const std::string& sessionId;
    const std::string& targetId;
};

std::string ReplyText(const CallResult& result, std::string_view pointer)
{
    if (result.code != kCallReplied)
        return {};
    json::JsonDocument reply;
    return reply.Parse(result.reply) ? reply.GetValueByPointer(pointer).GetString() : std::string();
}

std::int64_t Whole(double value)
{
    return static_cast<std::int64_t>(value);
}

// Sizes below 1 mean "no override" to the browser, written as 0.
std::int64_t Size(double value)
{
    return value < 1 ? 0 : Whole(value);
}

void ReplayScripts(const Target& target, const Entries& entries)
{
    for (const SessionSetting& entry : entries) {
        CommandWriter command("Page.addScriptToEvaluateOnNewDocument", target.sessionId);
        command.BeginParams();
        command.Writer().Key("source");
        command.Writer().String(entry.texts[0]);
        command.EndParams();
        std::string identifier = ReplyText(command.Call(target.connectionId, target.connectionKey), "/result/identifier");
        if (identifier.empty())
            continue;
        SessionSetting made = entry;
        made.texts[0].clear();
        made.sessionId = target.sessionId;
        made.targetId = target.targetId;
        made.identifier = std::move(identifier);
        RecordSessionSetting(std::move(made));
    }
}

void WriteNumber(json::JsonWriter& w, std::string_view key, double value)
{
    w.Key(key);
    w.Double(value);
}

void WriteInteger(json::JsonWriter& w, std::string_view key, std::int64_t value)
{
    w.Key(key);
    w.Int64(value);
}

void WriteBool(json::JsonWriter& w, std::string_view key, bool value)
{
    w.Key(key);
    w.Bool(value);
}

void WriteText(json::JsonWriter& w, std::string_view key, std::string_view value)
{
    w.Key(key);
    w.String(value);
}

void WriteShortMetrics(json::JsonWriter& w, const SessionSetting& e)
{
    WriteInteger(w, "deviceScaleFactor", 0);
    WriteBool(w, "mobile", e.flag);
    WriteInteger(w, "height", Size(e.Number(kShortHeight)));
    WriteInteger(w, "width", Size(e.Number(kShortWidth)));
    if (e.Number(kShortScreenHeight) > 0)
        WriteInteger(w, "screenHeight", Whole(e.Number(kShortScreenHeight)));
    if (e.Number(kShortScreenWidth) > 0)
        WriteInteger(w, "screenWidth", Whole(e.Number(kShortScreenWidth)));
}

void WriteFullMetrics(json::JsonWriter& w, const SessionSetting& e)
{
    WriteNumber(w, "deviceScaleFactor", e.Number(kScaleFactor));
    WriteBool(w, "mobile", e.flag);
    WriteInteger(w, "width", Size(e.Number(kWidth)));
    WriteInteger(w, "height", Size(e.Number(kHeight)));
    if (e.texts[0] != kLeftOutText) {
        w.Key("screenOrientation");
        w.StartObject();
        WriteText(w, "type", e.texts[0]);
        WriteInteger(w, "angle", Whole(e.Number(kAngle)));
        w.EndObject();
    }
    if (e.texts[1] != kLeftOutText)
        WriteBool(w, "dontSetVisibleSize", e.texts[1] == "真");
    if (e.Number(kPositionX) != kLeftOutNumber)
        WriteInteger(w, "positionX", Whole(e.Number(kPositionX)));
    if (e.Number(kPositionY) != kLeftOutNumber)
        WriteInteger(w, "positionY", Whole(e.Number(kPositionY)));
    if (e.Number(kScale) != kLeftOutFraction)
        WriteNumber(w, "scale", e.Number(kScale));
    if (e.Number(kScreenHeight) != kLeftOutNumber)
        WriteInteger(w, "screenHeight", Whole(e.Number(kScreenHeight)));
    if (e.Number(kScreenWidth) != kLeftOutNumber)
        WriteInteger(w, "screenWidth", Whole(e.Number(kScreenWidth)));
    if (e.Number(kViewportX) != kLeftOutFraction) {
        w.Key("viewport");
        w.StartObject();
        WriteNumber(w, "x", e.Number(kViewportX));
        WriteNumber(w, "y", e.Number(kViewportY));
        WriteNumber(w, "width", e.Number(kViewportWidth));
        WriteNumber(w, "height", e.Number(kViewportHeight));
        WriteNumber(w, "scale", e.Number(kViewportScale));
        w.EndObject();
    }
}

// One command built from the first entry of a kind.
void ReplayFirst(const Target& target, int kind, const SessionSetting& e)
{
    // A plain array: nothing here is destroyed at exit while pool threads may still replay.
    static constexpr std::pair<int, std::string_view> kMethods[] = {
        {kCpuThrottling, "Emulation.setCPUThrottlingRate"},
        {kTouchEmulation, "Emulation.setTouchEmulationEnabled"},
        {kGeolocation, "Emulation.setGeolocationOverride"},
        {kUserAgent, "Network.setUserAgentOverride"},
        {kDeviceMetrics, "Emulation.setDeviceMetricsOverride"},
        {kDeviceOrientation, "DeviceOrientation.setDeviceOrientationOverride"},
        {kTouchEventsForMouse, "Emulation.setEmitTouchEventsForMouse"},
        {kFileChooserInterception, "Page.setInterceptFileChooserDialog"},
    };
    const auto method = std::find_if(std::begin(kMethods), std::end(kMethods),
                                     [kind](const auto& entry) { return entry.first == kind; });
    if (method == std::end(kMethods))
        return;
    const auto order =
        kind == kFileChooserInterception ? CommandWriter::Order::SessionFirst : CommandWriter::Order::MethodFirst;
    CommandWriter command(method->second, target.sessionId, order);
    json::JsonWriter& w = command.Writer();
    command.BeginParams();
    switch (kind) {
    case kCpuThrottling:
        WriteNumber(w, "rate", e.Number(0) >= 1 ? e.Number(0) : 1);
        break;
    case kTouchEmulation:
        WriteBool(w, "enabled", e.flag);
        if (e.Number(0) != kLeftOutCount)
            WriteInteger(w, "maxTouchPoints", Whole(e.Number(0)));
        break;
    case kGeolocation:
        WriteNumber(w, "accuracy", e.Number(0));
        WriteNumber(w, "latitude", e.Number(1));
        WriteNumber(w, "longitude", e.Number(2));
        break;
    case kUserAgent:
        WriteText(w, "userAgent", e.texts[0]);
        if (!e.texts[1].empty())
            WriteText(w, "acceptLanguage", e.texts[1]);
        if (!e.texts[2].empty())
            WriteText(w, "platform", e.texts[2]);
        break;
    case kDeviceMetrics:
        if (e.texts[0] == kShortMetricsForm)
            WriteShortMetrics(w, e);
        else
            WriteFullMetrics(w, e);
        break;
    case kDeviceOrientation:
        WriteNumber(w, "alpha", e.Number(0));
        WriteNumber(w, "beta", e.Number(1));
        WriteNumber(w, "gamma", e.Number(2));
        break;
    case kTouchEventsForMouse:
        WriteBool(w, "enabled", e.flag);
        if (!e.texts[0].empty())
            WriteText(w, "configuration", e.texts[0]);
        break;
    case kFileChooserInterception:
        WriteBool(w, "enabled", e.flag);
        break;
    default:
        break;
    }
    command.EndParams();
    command.Call(target.connectionId, target.connectionKey);
}

void ReplayBreakpoints(const Target& target, const Entries& entries)
{
    for (const SessionSetting& entry : entries) {
        json::JsonDocument command;
        command.Create();
        command.SetObject();
        json::JsonAllocator* allocator = command.GetAllocator();
        command.AddMemberString("sessionId", target.sessionId, allocator);
        command.AddMemberString("method", "Debugger.setBreakpointByUrl", allocator);
        json::JsonValue params = command.AddMemberObject("params", allocator).FindMember("params");
        params.AddMemberInt64("lineNumber", Whole(entry.Number(0)), allocator);
        params.AddMemberString(entry.flag ? "urlRegex" : "url", entry.texts[0], allocator);
        params.AddMemberInt64("columnNumber", Whole(entry.Number(1)), allocator);
        params.AddMemberString("condition", entry.texts[1], allocator);
        const CallResult result = Call(target.connectionId, command, target.connectionKey);
        if (result.code != kCallReplied)
            return;
        std::string breakpointId = ReplyText(result, "/result/breakpointId");
        if (breakpointId.empty())
            continue;
        RecordBreakpoint(Breakpoint{std::move(breakpointId), entry.texts[2], entry.texts[0], Whole(entry.Number(0)),
                                    Whole(entry.Number(1)), target.connectionKey, target.sessionId, entry.flag,
                                    entry.texts[1]});
    }
}

}  // namespace

void ReplaySessionSettings(ConnectionId connectionId, ConnectionKey connectionKey, const std::string& sessionId,
                           const std::string& targetId)
{
    std::map<int, Entries> byKind;
    for (SessionSetting& entry : SessionSettingsOf(connectionKey)) {
        // Scripts made by an earlier replay belong to that child and are not passed on again.
        if (entry.kind == kNewDocumentScript && !entry.sessionId.empty())
            continue;
        if (entry.kind < kNewDocumentScript || entry.kind > kFileChooserInterception || entry.kind == kNotReplayed)
            continue;
        byKind[entry.kind].push_back(std::move(entry));
    }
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
            SendInterceptionPatterns(target.connectionId, target.connectionKey, target.sessionId);
            break;
        case kBreakpointByUrl:
            ReplayBreakpoints(target, entries);
            break;
        default:
            ReplayFirst(target, kind, entries.front());
            break;
        }
    }
}

// The browser has no Network.setRequestInterception any more; the same patterns go to Fetch.
CallResult SendInterceptionPatterns(ConnectionId connectionId, ConnectionKey connectionKey, const std::string& sessionId)
{
    std::vector<SessionSetting> patterns = SessionSettingsOf(connectionKey);
    std::erase_if(patterns, [](const SessionSetting& entry) { return entry.kind != kInterceptionPattern; });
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
