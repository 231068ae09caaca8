/*
 * Turns one recorded setting into a browser command. A constant table pairs each kind with its
 * method, the function that writes its parameters and the order of the command's parts.
 * SendSetting finds the row, opens the params object, lets that function add its members and makes
 * the call. The writers read texts and numbers by position, so they must agree with the layouts
 * described at SettingKind, and they leave out optional members according to marks or empty texts.
 */
#include "devtools/cdp/SettingCommands.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace korvex::devtools {

namespace {

std::int64_t Whole(double value)
{
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<std::int64_t>(value);
}

// Sizes below 1 mean "no override" to the browser, written as 0.
std::int64_t Size(double value)
{
    // For example 0.5 and -3 give 0, while 800.7 gives 800.
    return value < 1 ? 0 : Whole(value);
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

void WriteScript(json::JsonWriter& w, const SessionSetting& e)
{
    WriteText(w, "source", e.texts[0]);
}

void WriteCpuThrottling(json::JsonWriter& w, const SessionSetting& e)
{
    // A rate below 1, or one that was not recorded and so reads as 0, is sent as 1, which means no
    // slowdown.
    WriteNumber(w, "rate", e.Number(0) >= 1 ? e.Number(0) : 1);
}

void WriteTouchEmulation(json::JsonWriter& w, const SessionSetting& e)
{
    WriteBool(w, "enabled", e.flag);
    // Only the mark leaves the count out. A number that was not recorded reads as 0 and would be
    // written as 0.
    if (e.Number(0) != kLeftOutCount)
        WriteInteger(w, "maxTouchPoints", Whole(e.Number(0)));
}

void WriteGeolocation(json::JsonWriter& w, const SessionSetting& e)
{
    WriteNumber(w, "accuracy", e.Number(0));
    WriteNumber(w, "latitude", e.Number(1));
    WriteNumber(w, "longitude", e.Number(2));
}

void WriteUserAgent(json::JsonWriter& w, const SessionSetting& e)
{
    WriteText(w, "userAgent", e.texts[0]);
    // These two are left out when empty; kLeftOutText is not tested here and would be sent as it
    // stands.
    if (!e.texts[1].empty())
        WriteText(w, "acceptLanguage", e.texts[1]);
    if (!e.texts[2].empty())
        WriteText(w, "platform", e.texts[2]);
}

void WriteShortMetrics(json::JsonWriter& w, const SessionSetting& e)
{
    // A scale factor of 0 leaves the browser's own factor in force.
    WriteInteger(w, "deviceScaleFactor", 0);
    WriteBool(w, "mobile", e.flag);
    WriteInteger(w, "height", Size(e.Number(kShortHeight)));
    WriteInteger(w, "width", Size(e.Number(kShortWidth)));
    // The short form has no mark for a missing screen size: 0, a negative value or an unrecorded
    // number leaves the member out.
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
    // The type decides for the whole object, so the angle is dropped along with a type that was
    // left out.
    if (e.texts[0] != kLeftOutText) {
        w.Key("screenOrientation");
        w.StartObject();
        WriteText(w, "type", e.texts[0]);
        WriteInteger(w, "angle", Whole(e.Number(kAngle)));
        w.EndObject();
    }
    // The text has three states: the mark omits the member, "真" writes true, and anything else,
    // even an empty text, writes false.
    if (e.texts[1] != kLeftOutText)
        WriteBool(w, "dontSetVisibleSize", e.texts[1] == "真");
    // Zero and negative positions are real values, so only an exact match with the mark omits
    // them.
    if (e.Number(kPositionX) != kLeftOutNumber)
        WriteInteger(w, "positionX", Whole(e.Number(kPositionX)));
    if (e.Number(kPositionY) != kLeftOutNumber)
        WriteInteger(w, "positionY", Whole(e.Number(kPositionY)));
    // The scale and the viewport use the fraction mark, the positions and screen sizes the number
    // mark. Testing a field against the wrong one would send the mark to the browser as a value.
    if (e.Number(kScale) != kLeftOutFraction)
        WriteNumber(w, "scale", e.Number(kScale));
    // Unlike the short form, a screen size of 0 is written here.
    if (e.Number(kScreenHeight) != kLeftOutNumber)
        WriteInteger(w, "screenHeight", Whole(e.Number(kScreenHeight)));
    if (e.Number(kScreenWidth) != kLeftOutNumber)
        WriteInteger(w, "screenWidth", Whole(e.Number(kScreenWidth)));
    // The x value alone decides whether the viewport is written; the other four are then sent
    // without a test of their own.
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

void WriteDeviceMetrics(json::JsonWriter& w, const SessionSetting& e)
{
    // The two forms index the numbers differently, so the form must be settled before any is read:
    // index 0 is the height in the short form but the scale factor in the full one.
    if (e.texts[0] == kShortMetricsForm)
        WriteShortMetrics(w, e);
    else
        WriteFullMetrics(w, e);
}

// Sends the mobile flag through the same method as the device metrics. Its zeros mean no override
// of scale or size, so it also lifts a size set earlier in that session.
void WriteMobile(json::JsonWriter& w, const SessionSetting& e)
{
    WriteInteger(w, "deviceScaleFactor", 0);
    WriteBool(w, "mobile", e.flag);
    WriteInteger(w, "height", 0);
    WriteInteger(w, "width", 0);
}

void WriteDeviceOrientation(json::JsonWriter& w, const SessionSetting& e)
{
    WriteNumber(w, "alpha", e.Number(0));
    WriteNumber(w, "beta", e.Number(1));
    WriteNumber(w, "gamma", e.Number(2));
}

void WriteTouchEventsForMouse(json::JsonWriter& w, const SessionSetting& e)
{
    WriteBool(w, "enabled", e.flag);
    if (!e.texts[0].empty())
        WriteText(w, "configuration", e.texts[0]);
}

void WriteBreakpoint(json::JsonWriter& w, const SessionSetting& e)
{
    WriteInteger(w, "lineNumber", Whole(e.Number(0)));
    // The flag picks the member name, so exactly one of the two is sent. The label in texts[2] is
    // not part of the command.
    WriteText(w, e.flag ? "urlRegex" : "url", e.texts[0]);
    WriteInteger(w, "columnNumber", Whole(e.Number(1)));
    if (!e.texts[1].empty())
        WriteText(w, "condition", e.texts[1]);
}

void WriteEnabled(json::JsonWriter& w, const SessionSetting& e)
{
    WriteBool(w, "enabled", e.flag);
}

// One row of the table. A row that names no order gets MethodFirst from SettingCommand's default.
struct KindCommand {
    int kind;
    SettingCommand command;
};

// A plain array: nothing here is destroyed at exit while pool threads may still replay.
constexpr KindCommand kCommands[] = {
    {kNewDocumentScript, {"Page.addScriptToEvaluateOnNewDocument", WriteScript}},
    {kCpuThrottling, {"Emulation.setCPUThrottlingRate", WriteCpuThrottling}},
    {kTouchEmulation, {"Emulation.setTouchEmulationEnabled", WriteTouchEmulation}},
    {kGeolocation, {"Emulation.setGeolocationOverride", WriteGeolocation}},
    {kUserAgent, {"Network.setUserAgentOverride", WriteUserAgent}},
    {kDeviceMetrics, {"Emulation.setDeviceMetricsOverride", WriteDeviceMetrics}},
    {kDeviceOrientation, {"DeviceOrientation.setDeviceOrientationOverride", WriteDeviceOrientation}},
    {kTouchEventsForMouse, {"Emulation.setEmitTouchEventsForMouse", WriteTouchEventsForMouse}},
    {kMobile, {"Emulation.setDeviceMetricsOverride", WriteMobile}},
    {kBreakpointByUrl, {"Debugger.setBreakpointByUrl", WriteBreakpoint, CommandWriter::Order::SessionFirst}},
    {kFileChooserInterception,
     {"Page.setInterceptFileChooserDialog", WriteEnabled, CommandWriter::Order::SessionFirst}},
};

}  // namespace

const SettingCommand* SettingCommandOf(int kind)
{
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [kind](const KindCommand& entry) { return entry.kind == kind; });
    // The pointer leads into the constant table, so it stays valid for the life of the process and
    // the caller does not own it.
    return found == std::end(kCommands) ? nullptr : &found->command;
}

CallResult SendSetting(ConnectionId connectionId, ConnectionKey connectionKey, const std::string& sessionId,
                       const SessionSetting& entry)
{
    const SettingCommand* description = SettingCommandOf(entry.kind);
    if (description == nullptr)
        return {};
    CommandWriter command(description->method, sessionId, description->order);
    command.BeginParams();
    // The writer adds members only, so it must run between BeginParams and EndParams, and the
    // object must be closed before Call.
    description->writeParams(command.Writer(), entry);
    command.EndParams();
    return command.Call(connectionId, connectionKey);
}

}  // namespace korvex::devtools
