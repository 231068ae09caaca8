/*
 * Turns each emulation request into a SessionSetting, a kind with a flag and numbered slots for
 * texts and numbers, and hands it to ApplyPageWideSetting. Values the caller left out are stored
 * as marker values, since the slots have no empty state. The slot constants are thus a contract
 * with the code that reads the setting, and a change to a slot or marker must be made on both
 * sides.
 */
#include "devtools/commands/DeviceEmulation.h"

#include "devtools/page/PageWide.h"

namespace korvex::devtools {

namespace {

SessionSetting Setting(int kind, bool flag = false)
{
    SessionSetting setting;
    setting.kind = kind;
    setting.flag = flag;
    return setting;
}

// Stores an optional in a plain number slot. A given value equal to the marker cannot be told from
// a missing one, so the marker has to lie outside the useful range.
template <typename T>
double OrLeftOut(const std::optional<T>& value, double leftOut)
{
    return value ? static_cast<double>(*value) : leftOut;
}

}  // namespace

bool SetDeviceMetrics(DevToolsPage& page, int width, int height, int screenWidth, int screenHeight, bool mobile)
{
    SessionSetting setting = Setting(kDeviceMetrics, mobile);
    // Both metrics setters use the kind kDeviceMetrics but lay out their numbers differently. This
    // marker sits in the slot where the full form keeps its orientation type, and so tells the two
    // apart.
    setting.texts[0] = kShortMetricsForm;
    setting.numbers.assign(4, 0);
    setting.numbers[kShortHeight] = height;
    setting.numbers[kShortWidth] = width;
    setting.numbers[kShortScreenHeight] = screenHeight;
    setting.numbers[kShortScreenWidth] = screenWidth;
    return ApplyPageWideSetting(page, std::move(setting));
}

bool SetDeviceMetricsFull(DevToolsPage& page, const DeviceMetrics& metrics)
{
    SessionSetting setting = Setting(kDeviceMetrics, metrics.mobile);
    setting.texts[0] = metrics.screenOrientation ? metrics.screenOrientation->type : std::string(kLeftOutText);
    // Three states in one text: the marker when left out, otherwise the Chinese word for true or
    // false. The words are data, so they must not be translated or reworded here alone.
    setting.texts[1] = metrics.dontSetVisibleSize ? (*metrics.dontSetVisibleSize ? "真" : "假") : std::string(kLeftOutText);
    // kViewportScale has to stay the highest slot index, or the writes below would run past the
    // end of the vector.
    setting.numbers.assign(kViewportScale + 1, 0);
    setting.numbers[kScaleFactor] = metrics.deviceScaleFactor;
    setting.numbers[kWidth] = metrics.width;
    setting.numbers[kHeight] = metrics.height;
    // Without an orientation the angle is a plain 0; the marker in texts[0] is what says that it
    // is missing.
    setting.numbers[kAngle] = metrics.screenOrientation ? metrics.screenOrientation->angle : 0;
    setting.numbers[kPositionX] = OrLeftOut(metrics.positionX, kLeftOutNumber);
    setting.numbers[kPositionY] = OrLeftOut(metrics.positionY, kLeftOutNumber);
    setting.numbers[kScale] = OrLeftOut(metrics.scale, kLeftOutFraction);
    setting.numbers[kScreenHeight] = OrLeftOut(metrics.screenHeight, kLeftOutNumber);
    setting.numbers[kScreenWidth] = OrLeftOut(metrics.screenWidth, kLeftOutNumber);
    // Only the x slot carries the marker for a missing viewport; the other four then stay 0 and
    // mean nothing by themselves.
    setting.numbers[kViewportX] = metrics.viewport ? metrics.viewport->x : kLeftOutFraction;
    if (metrics.viewport) {
        setting.numbers[kViewportY] = metrics.viewport->y;
        setting.numbers[kViewportWidth] = metrics.viewport->width;
        setting.numbers[kViewportHeight] = metrics.viewport->height;
        setting.numbers[kViewportScale] = metrics.viewport->scale;
    }
    return ApplyPageWideSetting(page, std::move(setting));
}

bool SetMobile(DevToolsPage& page, bool mobile)
{
    // Kept under a kind of its own, whereas ClearDeviceMetrics names only kDeviceMetrics.
    return ApplyPageWideSetting(page, Setting(kMobile, mobile));
}

bool ClearDeviceMetrics(DevToolsPage& page)
{
    return ClearPageWideSetting(page, kDeviceMetrics, {"Emulation.clearDeviceMetricsOverride"});
}

bool SetTouchEmulation(DevToolsPage& page, bool enabled, std::optional<int> maxTouchPoints)
{
    SessionSetting setting = Setting(kTouchEmulation, enabled);
    setting.numbers = {OrLeftOut(maxTouchPoints, kLeftOutCount)};
    return ApplyPageWideSetting(page, std::move(setting));
}

bool SetEmitTouchEventsForMouse(DevToolsPage& page, bool enabled, std::string_view configuration)
{
    SessionSetting setting = Setting(kTouchEventsForMouse, enabled);
    setting.texts[0] = configuration;
    return ApplyPageWideSetting(page, std::move(setting));
}

bool SetCpuThrottlingRate(DevToolsPage& page, double rate)
{
    SessionSetting setting = Setting(kCpuThrottling);
    setting.numbers = {rate};
    return ApplyPageWideSetting(page, std::move(setting));
}

}  // namespace korvex::devtools
